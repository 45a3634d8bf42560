#include "report/shown_text.h"

#include "platform/unicode.h"

namespace conference {

namespace {

constexpr bool isReordering(char32_t point) {
  return (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

}  // namespace

ShownPiece shownPieceAt(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return {1, byte < 0x20 || byte == 0x7F};
  char32_t point = 0;
  const std::size_t size = platform::decodeUtf8(text, at, &point);
  if (size == 0) return {1, byte <= 0x9F};
  return {size, point <= 0x9F || isReordering(point)};
}

std::size_t cutBetweenCharacters(std::string_view text, std::size_t size) {
  if (size >= text.size()) return text.size();
  std::size_t cut = 0;
  for (;;) {
    char32_t point = 0;
    const std::size_t length = platform::decodeUtf8(text, cut, &point);
    const std::size_t next = cut + (length == 0 ? 1 : length);
    if (next > size) return cut;
    cut = next;
  }
}

}  // namespace conference
