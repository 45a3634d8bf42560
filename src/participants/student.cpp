#include "participants/student.h"

#include <ostream>
#include <string>

#include "participants/letter_file.h"

namespace conference {

Student::Student() = default;

Student::~Student() = default;

void Student::writeLetter() const {
  const std::string first = getFirstName();
  const std::string last = getLastName();
  LetterFile letter(first, last);
  letter.stream() << "To: Mr/Ms " << first << ' ' << last << ", Student No. " << studentNumber
                  << "\n"
                  << "Dear Mr/Ms " << last << ",\n"
                  << "On behalf of the organising committee, I would like to confirm your "
                     "attendance to our conference. We\n"
                  << "acknowledge the reception of the payment for your fees.\n"
                  << LetterFile::kClosingLine;
  letter.close();
}

void Student::setStudentNumber(std::int32_t number) { studentNumber = number; }

std::int32_t Student::getStudentNumber() const { return studentNumber; }

}  // namespace conference
