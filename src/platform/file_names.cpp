#include "platform/file_names.h"

#include <string>

#include "platform/refusal.h"

namespace conference::platform {

namespace {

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

bool equalsIgnoringAsciiCase(std::u16string_view text, std::u16string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (upperAscii(text[i]) != upper[i]) return false;
  }
  return true;
}

}  // namespace

bool isAllowedFileName(std::string_view name) {
  for (const char c : name) {
    if (kRefused.byByte[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

std::error_code windowsNameRefusal(std::u16string_view name) {
  for (const char16_t c : name) {
    if (c < 0x80 && kRefused.byByte[c]) return Refusal::kForbiddenCharacter;
  }
  return isReservedDeviceName(name) ? std::error_code(Refusal::kDeviceName) : std::error_code();
}

bool isReservedDeviceName(std::u16string_view name) {
  const std::u16string_view stem = name.substr(0, name.find(u'.'));
  for (const std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"}) {
    if (equalsIgnoringAsciiCase(stem, device)) return true;
  }
  if (stem.size() != 4) return false;
  const bool port = equalsIgnoringAsciiCase(stem.substr(0, 3), u"COM") ||
                    equalsIgnoringAsciiCase(stem.substr(0, 3), u"LPT");
  const char16_t digit = stem[3];
  const bool superscript = digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
  return port && ((digit >= u'1' && digit <= u'9') || superscript);
}

}  // namespace conference::platform
