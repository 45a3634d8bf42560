#include "participants/letter_file.h"

#ifdef _WIN32
#include <filesystem>
#endif
#include <iostream>
#include <string_view>

#include "participants/text_joiner.h"
#include "participants/utf8.h"

namespace conference {

namespace {

#ifdef _WIN32
bool isReservedDeviceName(std::string_view name) {
  const std::string_view stem = name.substr(0, name.find('.'));
  std::string upper(stem);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 &&
         (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) && upper[3] >= '1' &&
         upper[3] <= '9';
}
#endif

// Kept across letters, so that naming one allocates nothing once warm.
std::string_view composeName(const std::string& firstName, const std::string& lastName) {
  static TextJoiner name;
  return name.join(firstName, ".", lastName, ".txt");
}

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

}  // namespace

LetterFile::LetterFile(const std::string& firstName, const std::string& lastName)
    : name(composeName(firstName, lastName)) {
  if (!isAllowedName(name)) return;
  // Kept across letters, so that opening one allocates no buffer.
  static char buffer[4096];
  file.pubsetbuf(buffer, sizeof buffer);
  // A file that does not open stays closed, and close() reports it.
  const std::ios::openmode mode = std::ios::out | std::ios::trunc;
#ifdef _WIN32
  // Through the ANSI code page a UTF-8 name would come out garbled; other
  // bytes go through as they are.
  std::u16string wide;
  if (utf8ToUtf16(name, &wide)) {
    static_cast<void>(
        file.open(std::filesystem::path(std::wstring(wide.begin(), wide.end())), mode));
    return;
  }
#endif
  static_cast<void>(file.open(name.data(), mode));
}

LetterFile::~LetterFile() { close(); }

void LetterFile::write(std::string_view text) {
  if (!good()) return;
  const auto size = static_cast<std::streamsize>(text.size());
  failed = file.sputn(text.data(), size) != size || file.pubsync() != 0;
}

void LetterFile::close() {
  if (closed) return;
  closed = true;
  const bool opened = file.is_open();
  const bool closedWell = file.close() != nullptr;
  if (!opened || failed || !closedWell) {
    std::cerr << "Cannot write letter file: " << printableName(name) << '\n';
  }
}

bool LetterFile::isAllowedName(std::string_view name) {
  for (const char c : name) {
    if (kRefused.byByte[static_cast<unsigned char>(c)]) return false;
  }
#ifdef _WIN32
  if (isReservedDeviceName(name)) return false;
#endif
  return true;
}

std::string LetterFile::printableName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0x0F];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace conference
