#include "participants/academic.h"

#include <string>

#include "letters/letter_writer.h"

namespace conference {

Academic::Academic() = default;

Academic::~Academic() = default;

void Academic::writeLetter() const {
  writeLetterWith([this](LetterWriter& writer, const std::string& first, const std::string& last) {
    writer.write(
        first, last,
        {writer.compose("To: ", title.view(), " ", first, " ", last, ",\nDear ", title.view(), " ",
                        last,
                        ",\nOn behalf of the organising committee, I would like to confirm your "
                        "attendance to our conference. I wish\nto kindly remind you the "
                        "outstanding fee of $100.\n\n"),
         "The organiser.\n\n"});
  });
}

void Academic::setTitle(std::string_view newTitle) { title.assign(newTitle); }

std::string Academic::getTitle() const { return std::string(title.view()); }

}  // namespace conference
