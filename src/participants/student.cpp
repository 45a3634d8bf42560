#include "participants/student.h"

#include <charconv>
#include <string>
#include <string_view>

#include "participants/letter_file.h"
#include "participants/text_joiner.h"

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
    static TextJoiner text;
    letter.write(text.join(
        "To: Mr/Ms ", first, " ", last, ", Student No. ",
        std::string_view(number, static_cast<std::size_t>(end.ptr - number)), "\nDear Mr/Ms ", last,
        ",\nOn behalf of the organising committee, I would like to confirm your attendance to "
        "our conference. We\nacknowledge the reception of the payment for your fees.\n",
        LetterFile::kClosingLine));
  }
  letter.close();
}

void Student::setStudentNumber(std::int32_t number) { studentNumber = number; }

std::int32_t Student::getStudentNumber() const { return studentNumber; }

}  // namespace conference
