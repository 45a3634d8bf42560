/*
 * Sorts text piece by piece into shown and escaped, and measures by that same sorting how much of
 * a text fits a given room.
 */
#include "report/shown_text.h"

#include "text/unicode.h"

namespace conference {

namespace {

constexpr bool isReordering(char32_t point) {
  return (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

}  // namespace

ShownPiece shownPieceAt(std::string_view text, std::size_t at, bool codePageText) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return {1, byte < 0x20 || byte == 0x7F};
  char32_t point = 0;
  const std::size_t size = decodeUtf8(text, at, &point);
  if (size == 0) return {1, !codePageText && byte <= 0x9F};
  // ASCII has returned above, so the first test picks out U+0080 to U+009F.
  return {size, point <= 0x9F || isReordering(point)};
}

std::size_t startThatFits(std::string_view text, std::size_t* room, bool codePageText) {
  std::size_t at = 0;
  while (at < text.size()) {
    const ShownPiece piece = shownPieceAt(text, at, codePageText);
    const std::size_t shown = piece.escaped ? piece.size * 4 : piece.size;
    // With 3 left, an escaped byte needs 4 and ends the start, even if a shorter piece follows.
    if (shown > *room) break;
    *room -= shown;
    at += piece.size;
  }
  return at;
}

}  // namespace conference
