/*
 * Checks file names against two constant tables of refusal codes, the one for Windows adding its
 * own characters to the common rule. Byte strings go through one shared scan, UTF-16 names through
 * a loop of their own; both Windows checks then compare what precedes the first dot with the
 * device names. Other functions trace a failed create to a character in the name, or find names
 * that differ from a wanted one only in case or an added extension.
 */
#include "platform/file_names.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/refusal.h"
#include "text/unicode.h"

namespace conference::platform {

namespace {

// The refusal code of each byte, or 0: one table for the rule of every
// system, one for Windows'.
struct RefusedTable {
  // Holds ASCII only, so a lookup must first check that its byte or unit is below 0x80.
  int byByte[128] = {};
  constexpr explicit RefusedTable(bool windows) {
    byByte[0] = static_cast<int>(Refusal::kNulByte);
    for (int c = 1; c < 0x20; ++c) byByte[c] = static_cast<int>(Refusal::kControlCharacter);
    byByte[int{'/'}] = static_cast<int>(Refusal::kSlash);
    if (!windows) return;
    byByte[int{'\\'}] = static_cast<int>(Refusal::kBackslash);
    for (const char c : {':', '*', '?', '"', '<', '>', '|'}) {
      // The character is added to the base code, so the code alone tells which one was refused.
      byByte[static_cast<unsigned char>(c)] = static_cast<int>(Refusal::kWindowsCharacter) + c;
    }
  }
};
constexpr RefusedTable kEverywhere(false);
constexpr RefusedTable kOnWindows(true);

std::error_code refusalOf(int code) {
  // A zero code in the refusal category would not compare equal to std::error_code().
  return code == 0 ? std::error_code() : std::error_code(code, refusalCategory());
}

// The second byte of the UTF-8 form of a C1 control, U+0080 to U+009F,
// whose first is 0xC2.
constexpr bool isC1Second(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

// The first refusal of table for a byte of name, or of a C1 control in
// UTF-8 there; no error when there is none.
std::error_code bytesRefusal(std::string_view name, const RefusedTable& table) {
  const std::size_t size = name.size();
  for (std::size_t at = 0; at < size; ++at) {
    const auto byte = static_cast<unsigned char>(name[at]);
    if (byte < 0x80 && table.byByte[byte] != 0) return refusalOf(table.byByte[byte]);
    // C2 85 is refused, C2 A9 passes, and so does a C2 that ends the name. The same second byte
    // after another lead, as in C3 89, belongs to an ordinary letter.
    if (byte == 0xC2 && at + 1 < size && isC1Second(static_cast<unsigned char>(name[at + 1]))) {
      return Refusal::kControlCharacter;
    }
  }
  return {};
}

constexpr char16_t upperAscii(char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; }

constexpr char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view text, std::string_view other) {
  if (text.size() != other.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (lowerAscii(text[i]) != lowerAscii(other[i])) return false;
  }
  return true;
}

// Folds text alone, so upper must hold no lower-case ASCII letter, or it can never match.
bool equalsIgnoringAsciiCase(std::u16string_view text, std::u16string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (upperAscii(text[i]) != upper[i]) return false;
  }
  return true;
}

}  // namespace

std::error_code nameRuleRefusal(std::string_view name) { return bytesRefusal(name, kEverywhere); }

std::error_code windowsNameRefusal(std::u16string_view name) {
  for (const char16_t c : name) {
    if (c < 0x80 && kOnWindows.byByte[c] != 0) return refusalOf(kOnWindows.byByte[c]);
    if (c >= 0x80 && c <= 0x9F) return Refusal::kControlCharacter;
  }
  return isReservedDeviceName(name) ? std::error_code(Refusal::kDeviceName) : std::error_code();
}

std::error_code windowsNameRefusal(std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) {
    if (const std::error_code refused = bytesRefusal(piece, kOnWindows)) return refused;
  }
  if (pieces.size() == 0) return {};
  // The longest device name, COM and a superscript digit or CONOUT$, is at
  // most seven characters: a longer stem is none.
  const std::string_view first = *pieces.begin();
  const std::string_view stem = first.substr(0, first.find('.'));
  if (stem.size() > 7) return {};
  std::u16string wide;
  if (!utf8ToUtf16(stem, &wide)) {
    // A failed conversion leaves wide unspecified, so it is emptied first. Each byte then becomes
    // the unit of its value: COM and the byte B9 give COM with a superscript 1, a device. Without
    // the cast, a signed char would widen B9 to FFB9.
    wide.clear();
    for (const char c : stem) wide.push_back(static_cast<unsigned char>(c));
  }
  return isReservedDeviceName(wide) ? std::error_code(Refusal::kDeviceName) : std::error_code();
}

std::error_code unheldNameRefusal(std::string_view name, std::error_code failure) {
  if (failure != std::errc::no_such_file_or_directory && failure != std::errc::invalid_argument &&
      failure != std::errc::operation_not_permitted) {
    return failure;
  }
  const std::size_t at = name.find_first_of("\\:*?\"<>|");
  return at == std::string_view::npos ? failure : unheldCharacterRefusal(name[at]);
}

bool isReservedDeviceName(std::u16string_view name) {
  const std::u16string_view stem = name.substr(0, name.find(u'.'));
  for (const std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"}) {
    if (equalsIgnoringAsciiCase(stem, device)) return true;
  }
  // Exactly four units: COM10 is no device, and stem[3] below is in range.
  if (stem.size() != 4) return false;
  const bool port = equalsIgnoringAsciiCase(stem.substr(0, 3), u"COM") ||
                    equalsIgnoringAsciiCase(stem.substr(0, 3), u"LPT");
  const char16_t digit = stem[3];
  const bool superscript = digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
  return port && ((digit >= u'1' && digit <= u'9') || superscript);
}

bool isLookAlike(std::string_view name, std::string_view wanted) {
  if (name == wanted || name.size() < wanted.size()) return false;
  if (!equalsIgnoringAsciiCase(name.substr(0, wanted.size()), wanted)) return false;
  const std::string_view extension = name.substr(wanted.size());
  // For participants.txt, an added .bak passes, while a lone dot or .tar.gz does not. An empty
  // extension means the names differ in case alone, as equal ones returned above.
  return extension.empty() || (extension.size() > 1 && extension[0] == '.' &&
                               extension.find('.', 1) == std::string_view::npos);
}

std::string_view firstLookAlike(const std::vector<std::string>& names, std::string_view wanted) {
  // An accepted name is never empty, so an empty view can stand for none found yet.
  std::string_view first;
  for (const std::string& name : names) {
    // std::string compares as unsigned bytes, as the folder's names sort.
    if (isLookAlike(name, wanted) && (first.empty() || std::string_view(name) < first)) {
      first = name;
    }
  }
  return first;
}

}  // namespace conference::platform
