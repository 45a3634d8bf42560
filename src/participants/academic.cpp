#include "participants/academic.h"

#include <string>

#include "letters/letter_writer.h"

namespace conference {

Academic::Academic() = default;

Academic::~Academic() = default;

void Academic::writeLetter() const {
  LetterWriter* const writer = getWriterForLetter();
  if (writer == nullptr) return;
  const std::string first = getFirstName();
  const std::string last = getLastName();
  writer->write(
      first, last,
      {writer->compose(
           "To: ", title, " ", first, " ", last, ",\nDear ", title, " ", last,
           ",\nOn behalf of the organising committee, I would like to confirm your attendance to "
           "our conference. I wish\nto kindly remind you the outstanding fee of $100.\n\n"),
       "The organiser.\n\n"});
}

void Academic::setTitle(std::string_view newTitle) { replaceText(&title, newTitle); }

std::string Academic::getTitle() const { return title; }

}  // namespace conference
