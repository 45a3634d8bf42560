/*
 * Writes a student's confirmation letter: takes the writer and the names from inherited getters,
 * formats the number, and hands the composed text to the writer in one call.
 */
#include "participants/student.h"

#include <charconv>
#include <string>
#include <string_view>

#include "letters/letter_writer.h"

namespace conference {

Student::Student() = default;

Student::~Student() = default;

void Student::writeLetter() const {
  LetterWriter* const writer = getWriterForLetter();
  // No writer means no letter, and nothing is reported here.
  if (writer == nullptr) return;
  const std::string first = getFirstName();
  const std::string last = getLastName();
  char digits[24];  // room to spare beyond the 11 bytes of the longest number
  // to_chars adds no NUL, so end.ptr gives the length; a number never set is -1 and prints as
  // those two characters.
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, studentNumber);
  const std::string_view number(digits, static_cast<std::size_t>(end.ptr - digits));
  writer->write(
      first, last,
      {writer->compose(
          "To: Mr/Ms ", first, " ", last, ", Student No. ", number, "\nDear Mr/Ms ", last,
          ",\nOn behalf of the organising committee, I would like to confirm your attendance to "
          "our conference. We\nacknowledge the reception of the payment for your fees.\n"
          "The organiser.\n")});
}

void Student::setStudentNumber(std::int32_t number) { studentNumber = number; }

std::int32_t Student::getStudentNumber() const { return studentNumber; }

}  // namespace conference
