#ifndef CONFERENCE_LETTERS_TESTS_E2E_EXPECTED_TREE_H_
#define CONFERENCE_LETTERS_TESTS_E2E_EXPECTED_TREE_H_

#include <map>
#include <string>

#include "program_under_test.h"

namespace e2e {

// n participants with letters, every one unique: the first two of every
// three academics, the third a student.
std::string participants(int n);

// What the program must leave in a folder that held only bytes as
// participants.txt, as listTree() shows it, for letters not reported as
// failed in err.
std::map<std::string, std::string> expectedTree(const std::string& bytes, const std::string& err,
                                                const ProgramUnderTest& program);

}  // namespace e2e

#endif  // CONFERENCE_LETTERS_TESTS_E2E_EXPECTED_TREE_H_
