#ifndef CONFERENCE_LETTERS_TEXT_BYTE_COPY_H_
#define CONFERENCE_LETTERS_TEXT_BYTE_COPY_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/short_word.h"

namespace conference {

// Copies the first and the last word of a piece of one to two words' size,
// which overlap when it is shorter than two words.
template <typename Word>
void copyHeadAndTail(char* out, const char* from, std::size_t size) {
  const Word head = loadWord<Word>(from);
  const Word tail = loadWord<Word>(from + size - sizeof(Word));
  storeWord(out, head);
  storeWord(out + size - sizeof(Word), tail);
}

// Copies piece to out without a call: as two words that may overlap, or as
// the first, middle and last byte. Returns the end of the copy.
// Requires a piece of at most 16 bytes, and room for it at out.
// piece may overlap out when it starts at or after out. Each word path loads
// both words before it stores, and the byte path copies forwards, so no
// byte is read after a store overwrote it.
inline char* copyShortBytes(char* out, std::string_view piece) {
  const std::size_t size = piece.size();
  const char* const from = piece.data();
  if (size >= 8) {
    copyHeadAndTail<std::uint64_t>(out, from, size);
  } else if (size >= 4) {
    copyHeadAndTail<std::uint32_t>(out, from, size);
  } else if (size > 0) {
    out[0] = from[0];
    out[size / 2] = from[size / 2];
    out[size - 1] = from[size - 1];
  }
  return out + size;
}

// Copies piece to out: up to 16 bytes, as names and titles are, by
// copyShortBytes(), a longer piece by memcpy. Returns the end of the copy.
// Requires room for piece at out, and no overlap.
inline char* copyBytes(char* out, std::string_view piece) {
  if (piece.size() > 16) {
    std::memcpy(out, piece.data(), piece.size());
    return out + piece.size();
  }
  return copyShortBytes(out, piece);
}

}  // namespace conference

#endif  // CONFERENCE_LETTERS_TEXT_BYTE_COPY_H_
