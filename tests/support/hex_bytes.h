#ifndef CONFERENCE_LETTERS_TESTS_SUPPORT_HEX_BYTES_H_
#define CONFERENCE_LETTERS_TESTS_SUPPORT_HEX_BYTES_H_

#include <string>
#include <string_view>

namespace support {

// bytes as two hex digits each, for test names and messages that must stay
// on one line whatever the bytes are.
inline std::string hexBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0F];
  }
  return text;
}

}  // namespace support

#endif  // CONFERENCE_LETTERS_TESTS_SUPPORT_HEX_BYTES_H_
