#ifndef CONFERENCE_LETTERS_PARTICIPANTS_ACADEMIC_H_
#define CONFERENCE_LETTERS_PARTICIPANTS_ACADEMIC_H_

#include <string>
#include <string_view>

#include "participants/participant.h"
#include "text/held_text.h"

namespace conference {

// A participant addressed by a title, whose letter reminds of the fee.
class Academic final : public Participant {
 public:
  // Empty names and title, no skip mark.
  Academic();
  ~Academic() override;

  void writeLetter() const override;

  // Copies newTitle.
  void setTitle(std::string_view newTitle);
  std::string getTitle() const;

 private:
  HeldText title;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_PARTICIPANTS_ACADEMIC_H_
