#ifndef CONFERENCE_LETTERS_PARTICIPANTS_STUDENT_H_
#define CONFERENCE_LETTERS_PARTICIPANTS_STUDENT_H_

#include <cstdint>

#include "participants/participant.h"

namespace conference {

// A participant addressed as Mr/Ms with a student number, whose letter
// acknowledges payment.
class Student final : public Participant {
 public:
  // Empty names, student number -1, no skip mark.
  Student();
  ~Student() override;

  void writeLetter() const override;

  void setStudentNumber(std::int32_t number);
  std::int32_t getStudentNumber() const;

 private:
  std::int32_t studentNumber = -1;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_PARTICIPANTS_STUDENT_H_
