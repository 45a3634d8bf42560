#ifndef CONFERENCE_LETTERS_TESTS_SUPPORT_REGISTRATION_CHECK_H_
#define CONFERENCE_LETTERS_TESTS_SUPPORT_REGISTRATION_CHECK_H_

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include "participants/participant.h"
#include "registration/participant_table.h"

namespace support {

// Where the program and the model part ways.
struct Disagreement {
  std::string what;
  std::string actual;
  std::string expected;
};

std::ostream& operator<<(std::ostream& os, const Disagreement& disagreement);

// Runs both passes of the table over bytes, in memory and without letters,
// reading in blocks of blockSize bytes, and compares the table, its messages
// and the letter-name rules with the model. Returns the first disagreement,
// or nothing when all agree.
std::optional<Disagreement> checkRegistration(const std::string& bytes, std::size_t blockSize);

// Runs the count pass and then the record pass of table over bytes, in
// memory. Returns the first pass's failure, or no error.
std::error_code readBothPasses(conference::ParticipantTable& table, std::string_view bytes);

// A participant as the model's describe() shows a person; "-" for none.
std::string describe(const conference::Participant* participant);

}  // namespace support

#endif  // CONFERENCE_LETTERS_TESTS_SUPPORT_REGISTRATION_CHECK_H_
