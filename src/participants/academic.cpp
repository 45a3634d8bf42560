#include "participants/academic.h"

#include <string>
#include <utility>

#include "participants/letter_file.h"
#include "participants/text_joiner.h"

namespace conference {

Academic::Academic() = default;

Academic::~Academic() = default;

void Academic::writeLetter() const {
  const std::string first = getFirstName();
  const std::string last = getLastName();
  LetterFile letter(first, last);
  if (letter.good()) {
    // Kept across letters, so that composing one allocates nothing once warm.
    static TextJoiner text;
    letter.write(text.join(
        "To: ", title, " ", first, " ", last, ",\nDear ", title, " ", last,
        ",\nOn behalf of the organising committee, I would like to confirm your attendance to "
        "our conference. I wish\nto kindly remind you the outstanding fee of $100.\n\n"));
    static const std::string closing = std::string(LetterFile::kClosingLine) + "\n";
    letter.write(closing);
  }
  letter.close();
}

void Academic::setTitle(std::string newTitle) { title = std::move(newTitle); }

std::string Academic::getTitle() const { return title; }

}  // namespace conference
