/*
 * Converts between code points, UTF-8 and UTF-16, with no state kept between calls. The one
 * decoder, decodeUtf8(), holds the rules of what is well formed; the two UTF-16 functions walk a
 * text by the lengths it returns and stop at its first 0, so both accept exactly the same texts.
 */
#include "text/unicode.h"

#include <cstddef>

namespace conference {

char* appendUtf8(char32_t point, char* out) {
  // U+20AC takes the three-byte branch and gives E2 82 AC.
  if (point < 0x80) {
    *out++ = static_cast<char>(point);
  } else if (point < 0x800) {
    *out++ = static_cast<char>(0xC0 | (point >> 6));
    *out++ = static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (point >> 12));
    *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (point & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (point >> 18));
    *out++ = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (point & 0x3F));
  }
  return out;
}

std::size_t decodeUtf8(std::string_view bytes, std::size_t at, char32_t* point) {
  const std::size_t size = bytes.size();
  const auto lead = static_cast<unsigned char>(bytes[at]);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    *point = lead;
    return 1;
  }
  // C0 and C1 could begin only overlong forms, and 80 to BF only continue a character.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    *point = lead & 0x1Fu;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    *point = lead & 0x0Fu;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    *point = lead & 0x07u;
    least = 0x10000;
  } else {
    return 0;
  }
  // at is below size, so the subtraction cannot wrap.
  if (size - at < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto continuation = static_cast<unsigned char>(bytes[at + k]);
    if ((continuation & 0xC0u) != 0x80u) return 0;
    *point = (*point << 6) | (continuation & 0x3Fu);
  }
  // E0 80 80 passes the checks above but gives 0, below its least of 0x800; ED A0 80 gives the
  // surrogate 0xD800.
  if (*point < least || *point > 0x10FFFF || (*point >= 0xD800 && *point <= 0xDFFF)) return 0;
  return length;
}

bool utf8ToUtf16(std::string_view bytes, std::u16string* text) {
  text->clear();
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t point = 0;
    const std::size_t length = decodeUtf8(bytes, i, &point);
    if (length == 0) return false;
    if (point >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper ten bits, 0x3D, give D83D and lower ten, 0x200, give
      // DE00.
      point -= 0x10000;
      text->push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
      text->push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FFu)));
    } else {
      text->push_back(static_cast<char16_t>(point));
    }
    i += length;
  }
  return true;
}

bool utf16Length(std::string_view bytes, std::size_t* units) {
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t point = 0;
    const std::size_t length = decodeUtf8(bytes, i, &point);
    if (length == 0) return false;
    *units += point >= 0x10000 ? 2 : 1;
    i += length;
  }
  return true;
}

}  // namespace conference
