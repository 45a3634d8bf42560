#ifndef CONFERENCE_LETTERS_TESTS_REGISTRATION_CHECK_H_
#define CONFERENCE_LETTERS_TESTS_REGISTRATION_CHECK_H_

#include <string>

namespace conference {

// Runs both passes of the table over bytes, in memory and without letters,
// and compares the table, its messages and the letter-name check with the
// model. Returns an empty string when all agree, else what differs.
std::string checkRegistration(const std::string& bytes);

}  // namespace conference

#endif  // CONFERENCE_LETTERS_TESTS_REGISTRATION_CHECK_H_
