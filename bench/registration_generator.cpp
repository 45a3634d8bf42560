/*
 * Builds registration text one participant at a time from a generator with a fixed seed, and
 * separately re-encodes such text as UTF-16. Every random choice takes the next draw, so adding or
 * reordering draws changes the text after them.
 */
#include "registration_generator.h"

#include <stdexcept>

#include "support/random.h"

namespace bench {

namespace {

const char* const kFirstNames[] = {"Ann",  "Bob", "Cara",  "Dan",  "Eva", "Femi",  "Gita", "Hiro",
                                   "Ines", "Jon", "Kemal", "Lena", "Mia", "Nikos", "Olu",  "Priya"};
// None may be "S", which in this place makes the record a student's.
const char* const kTitles[] = {"Dr", "Prof", "Mr", "Ms", "Sir", "Dame"};

// Letters then the index in base 26, so that every last name differs and
// stays within 15 bytes.
void appendLastName(support::Random& random, std::uint32_t index, std::string* text) {
  static const char* const kStems[] = {"Lee", "Tan", "Diaz", "Wu", "Okafor", "Novak", "Berg"};
  *text += kStems[random.below(7)];
  // Lowest digit first, with one letter even for zero: 0 gives "a", 26 gives "ab", 27 gives "bb".
  do {
    *text += static_cast<char>('a' + index % 26);
    index /= 26;
  } while (index != 0);
}

}  // namespace

std::string generateRegistration(std::uint32_t count, Marks marks) {
  // The seed of the files that the figures in README.md were measured on.
  support::Random random(0x3f3719796cf63c11u);
  std::string text;
  text.reserve(static_cast<std::size_t>(count) * 30);
  for (std::uint32_t i = 0; i < count; ++i) {
    text += "A ";
    text += kFirstNames[random.below(16)];
    text += ' ';
    appendLastName(random, i, &text);
    if (random.below(3) == 0) {
      text += " S ";
      text += std::to_string(100000 + random.below(900000));
    } else {
      text += ' ';
      text += kTitles[random.below(6)];
    }
    text += '\n';
    // kAll short-circuits past the draw, so later participants differ between the two marks as
    // well.
    if (marks == Marks::kAll || random.below(20) == 0) text += "S\n";
    if (i % 10000 == 9999) text += "P\nx\n";
  }
  return text;
}

std::string toUtf16LittleEndianCrLf(const std::string& registration) {
  std::string file = "\xFF\xFE";
  file.reserve(2 + registration.size() * 2 + registration.size() / 4);  // and the CRs
  for (const char c : registration) {
    if (static_cast<unsigned char>(c) >= 0x80) throw std::invalid_argument("not ASCII");
    // The explicit length keeps the NUL, CR's high byte; the LF itself is appended below.
    if (c == '\n') file.append("\r\0", 2);
    file += c;
    file += '\0';
  }
  return file;
}

}  // namespace bench
