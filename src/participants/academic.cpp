#include "participants/academic.h"

#include <ostream>
#include <utility>

#include "participants/letter_file.h"

namespace conference {

Academic::Academic() = default;

Academic::~Academic() = default;

void Academic::writeLetter() const {
  const std::string first = getFirstName();
  const std::string last = getLastName();
  LetterFile letter(first, last);
  std::ostream& out = letter.stream();
  out << "To: " << title << ' ' << first << ' ' << last << ",\n"
      << "Dear " << title << ' ' << last << ",\n"
      << "On behalf of the organising committee, I would like to confirm your attendance to our "
         "conference. I wish\n"
      << "to kindly remind you the outstanding fee of $100.\n\n"
      << std::flush;
  out << LetterFile::kClosingLine << '\n' << std::flush;
  letter.close();
}

void Academic::setTitle(std::string newTitle) { title = std::move(newTitle); }

std::string Academic::getTitle() const { return title; }

}  // namespace conference
