#ifndef CONFERENCE_LETTERS_TESTS_REGISTRATION_CHECK_H_
#define CONFERENCE_LETTERS_TESTS_REGISTRATION_CHECK_H_

#include <cstddef>
#include <string>

namespace conference {

// Runs both passes of the table over bytes, in memory and without letters,
// reading in blocks of blockSize bytes, and compares the table, its messages
// and the letter-name check with the model. Returns an empty string when all
// agree, else what differs.
std::string checkRegistration(const std::string& bytes, std::size_t blockSize);

}  // namespace conference

#endif  // CONFERENCE_LETTERS_TESTS_REGISTRATION_CHECK_H_
