/*
 * Writes one letter through a file buffer that the caller lends, and removes the file unless every
 * write and the closing succeeded. open() checks the name against a byte table before the platform
 * gets it; write() notes a failure in failed, which close() reads. Destruction without close()
 * counts as a failure.
 */
#include "participants/letter_file.h"

#include <cstring>

#include "participants/platform.h"

namespace conference {

namespace {

// One flag for each byte value, filled at compile time: '/' and 0x1F are refused, while a space
// and bytes from 0x80 up pass.
struct RefusedTable {
  bool byByte[256] = {};
  constexpr RefusedTable() {
    for (int c = 0; c < 0x20; ++c) byByte[c] = true;
    for (const char c : {'/', '\\', ':', '*', '?', '"', '<', '>', '|'}) {
      byByte[static_cast<unsigned char>(c)] = true;
    }
  }
};
constexpr RefusedTable kRefused;

constexpr char16_t upperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

// Only text is folded, so upper must come in capitals already.
bool equalsIgnoringAsciiCase(std::u16string_view text, std::u16string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (upperAscii(text[i]) != upper[i]) return false;
  }
  return true;
}

}  // namespace

LetterFile::LetterFile(std::string_view firstName, std::string_view lastName, std::filebuf& file)
    : file(file) {
  constexpr std::string_view kDot = ".";
  constexpr std::string_view kExtension = ".txt";
  const std::size_t length = firstName.size() + kDot.size() + lastName.size() + kExtension.size();
  char* out = inlineName;
  // A length equal to the capacity goes to longName, as the NUL needs one byte more.
  if (length >= kInlineNameCapacity) {
    longName.resize(length);
    out = longName.data();
  }
  for (const std::string_view piece : {firstName, kDot, lastName, kExtension}) {
    // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
    if (!piece.empty()) std::memcpy(out, piece.data(), piece.size());
    out += piece.size();
  }
  *out = '\0';
  name = std::string_view(out - length, length);
}

bool LetterFile::open(char* buffer, std::size_t size) {
  if (!isAllowedName(name)) return false;
  // Given before opening, since a filebuf may ignore a buffer set later.
  file.pubsetbuf(buffer, static_cast<std::streamsize>(size));
  return platform::openForWriting(&file, name);
}

LetterFile::~LetterFile() {
  if (!closed) abandon();
}

bool LetterFile::write(std::string_view text) {
  if (!isOpen() || failed) return false;
  const auto size = static_cast<std::streamsize>(text.size());
  failed = file.sputn(text.data(), size) != size || file.pubsync() != 0;
  return !failed;
}

bool LetterFile::close() {
  if (closed) return false;
  closed = true;
  // A letter that never opened stops here, before the removal, so a file already bearing its name
  // stays.
  if (!isOpen()) return false;
  // Closing stands first in the condition, so that it also happens after a failed write and before
  // the removal.
  const bool whole = file.close() != nullptr && !failed;
  if (!whole) platform::removeRegularFile(name);
  return whole;
}

void LetterFile::abandon() {
  failed = true;
  close();
}

bool LetterFile::isAllowedName(std::string_view name) {
  for (const char c : name) {
    if (kRefused.byByte[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

bool LetterFile::isReservedDeviceName(std::u16string_view name) {
  // "nul.a.txt" has the stem "nul"; without a dot the whole name is the stem.
  const std::u16string_view stem = name.substr(0, name.find(u'.'));
  for (const std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"}) {
    if (equalsIgnoringAsciiCase(stem, device)) return true;
  }
  // Ports are three letters and one digit: "lpt1" is reserved, "COM0" and "COM10" are not.
  if (stem.size() != 4) return false;
  const bool port = equalsIgnoringAsciiCase(stem.substr(0, 3), u"COM") ||
                    equalsIgnoringAsciiCase(stem.substr(0, 3), u"LPT");
  const char16_t digit = stem[3];
  const bool superscript = digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
  return port && ((digit >= u'1' && digit <= u'9') || superscript);
}

}  // namespace conference
