#include "participants/academic.h"

#include <string>
#include <utility>

#include "participants/letter_file.h"

namespace conference {

Academic::Academic() = default;

Academic::~Academic() = default;

void Academic::writeLetter() const {
  const std::string first = getFirstName();
  const std::string last = getLastName();
  LetterFile letter(first, last);
  if (letter.good()) {
    // Kept across letters, so that composing one allocates nothing once warm.
    static std::string text;
    text.assign("To: ").append(title).append(" ").append(first).append(" ").append(last);
    text.append(",\nDear ").append(title).append(" ").append(last);
    text.append(
        ",\nOn behalf of the organising committee, I would like to confirm your attendance to "
        "our conference. I wish\nto kindly remind you the outstanding fee of $100.\n\n");
    letter.write(text);
    static const std::string closing = std::string(LetterFile::kClosingLine) + "\n";
    letter.write(closing);
  }
  letter.close();
}

void Academic::setTitle(std::string newTitle) { title = std::move(newTitle); }

std::string Academic::getTitle() const { return title; }

}  // namespace conference
