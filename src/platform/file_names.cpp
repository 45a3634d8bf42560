#include "platform/file_names.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/refusal.h"

namespace conference::platform {

namespace {

// The refusal code of each byte, or 0: one table for the rule of every
// system, one for Windows'.
struct RefusedTable {
  int byByte[128] = {};
  constexpr explicit RefusedTable(bool windows) {
    byByte[0] = static_cast<int>(Refusal::kNulByte);
    for (int c = 1; c < 0x20; ++c) byByte[c] = static_cast<int>(Refusal::kControlCharacter);
    byByte[int{'/'}] = static_cast<int>(Refusal::kSlash);
    if (!windows) return;
    byByte[int{'\\'}] = static_cast<int>(Refusal::kBackslash);
    for (const char c : {':', '*', '?', '"', '<', '>', '|'}) {
      byByte[static_cast<unsigned char>(c)] = static_cast<int>(Refusal::kWindowsCharacter) + c;
    }
  }
};
constexpr RefusedTable kEverywhere(false);
constexpr RefusedTable kOnWindows(true);

std::error_code refusalOf(int code) {
  return code == 0 ? std::error_code() : std::error_code(code, refusalCategory());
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

bool equalsIgnoringAsciiCase(std::u16string_view text, std::u16string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (upperAscii(text[i]) != upper[i]) return false;
  }
  return true;
}

}  // namespace

std::error_code nameRefusal(std::string_view name) {
  // Eight bytes a round, without a branch per byte: nearly every name holds
  // no byte below 0x20 and no "/", and for one that does, the loop below
  // says which comes first.
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const auto refusedIn = [](std::uint64_t word) {
    const std::uint64_t slashes = word ^ (kOnes * '/');
    // Each is non-zero exactly when some byte is below 0x20, or is "/".
    const std::uint64_t low = (word - kOnes * 0x20) & ~word & kHighs;
    const std::uint64_t slash = (slashes - kOnes) & ~slashes & kHighs;
    return (low | slash) != 0;
  };
  const std::size_t size = name.size();
  bool clear = true;
  if (size >= 8) {
    std::size_t at = 0;
    std::uint64_t word = 0;
    for (; clear && at + 8 < size; at += 8) {
      std::memcpy(&word, name.data() + at, sizeof word);
      clear = !refusedIn(word);
    }
    // The last eight bytes, some of them checked already.
    std::memcpy(&word, name.data() + size - 8, sizeof word);
    clear = clear && !refusedIn(word);
  } else {
    std::uint64_t word = kOnes * 'A';  // a byte that is never refused
    if (size > 0) std::memcpy(&word, name.data(), size);
    clear = !refusedIn(word);
  }
  if (clear) return {};
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && kEverywhere.byByte[byte] != 0) return refusalOf(kEverywhere.byByte[byte]);
  }
  return {};
}

std::error_code windowsNameRefusal(std::u16string_view name) {
  for (const char16_t c : name) {
    if (c < 0x80 && kOnWindows.byByte[c] != 0) return refusalOf(kOnWindows.byByte[c]);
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

bool isLookAlike(std::string_view name, std::string_view wanted) {
  if (name == wanted || name.size() < wanted.size()) return false;
  if (!equalsIgnoringAsciiCase(name.substr(0, wanted.size()), wanted)) return false;
  const std::string_view extension = name.substr(wanted.size());
  return extension.empty() || (extension.size() > 1 && extension[0] == '.' &&
                               extension.find('.', 1) == std::string_view::npos);
}

std::string_view firstLookAlike(const std::vector<std::string>& names, std::string_view wanted) {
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
