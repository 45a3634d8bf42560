#include "participants/student.h"

#include <charconv>
#include <string>

#include "participants/letter_file.h"

namespace conference {

Student::Student() = default;

Student::~Student() = default;

void Student::writeLetter() const {
  const std::string first = getFirstName();
  const std::string last = getLastName();
  LetterFile letter(first, last);
  if (letter.good()) {
    char number[16];
    const std::to_chars_result end = std::to_chars(number, number + sizeof number, studentNumber);
    // Kept across letters, so that composing one allocates nothing once warm.
    static std::string text;
    text.assign("To: Mr/Ms ").append(first).append(" ").append(last).append(", Student No. ");
    text.append(number, end.ptr).append("\nDear Mr/Ms ").append(last);
    text.append(
        ",\nOn behalf of the organising committee, I would like to confirm your attendance to "
        "our conference. We\nacknowledge the reception of the payment for your fees.\n");
    text.append(LetterFile::kClosingLine);
    letter.write(text);
  }
  letter.close();
}

void Student::setStudentNumber(std::int32_t number) { studentNumber = number; }

std::int32_t Student::getStudentNumber() const { return studentNumber; }

}  // namespace conference
