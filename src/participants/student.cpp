/*
 * Turns a participant's names and student number into a confirmation letter. writeLetter() passes
 * a callback to writeLetterWith(), which supplies the writer and both names; the callback composes
 * the text and hands it to the writer in one call.
 */
#include "participants/student.h"

#include <string>
#include <string_view>

#include "letters/letter_writer.h"
#include "text/decimal.h"

namespace conference {

Student::Student() = default;

Student::~Student() = default;

void Student::writeLetter() const {
  writeLetterWith([this](LetterWriter& writer, const std::string& first, const std::string& last) {
    // A named local, so it outlives the compose() call that reads its view.
    const Decimal number(studentNumber);
    writer.write(
        first, last,
        {writer.compose(
            "To: Mr/Ms ", first, " ", last, ", Student No. ", number.view(), "\nDear Mr/Ms ", last,
            ",\nOn behalf of the organising committee, I would like to confirm your attendance "
            "to our conference. We\nacknowledge the reception of the payment for your fees.\n"
            "The organiser.\n")});
  });
}

void Student::setStudentNumber(std::int32_t number) { studentNumber = number; }

std::int32_t Student::getStudentNumber() const { return studentNumber; }

}  // namespace conference
