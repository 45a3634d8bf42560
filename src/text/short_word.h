#ifndef CONFERENCE_LETTERS_TEXT_SHORT_WORD_H_
#define CONFERENCE_LETTERS_TEXT_SHORT_WORD_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace conference {

// The one way of reading and writing a short piece a word at a time (the
// copies, the key hash, the name rule's filter, the token scan): by memcpy,
// which the compiler makes one move at any alignment, with the bytes in
// memory order. Nothing here depends on the machine's byte order: a word is
// only ever stored back, mixed or tested whole.

// The Word at from.
template <typename Word>
Word loadWord(const char* from) {
  Word word = 0;
  std::memcpy(&word, from, sizeof word);
  return word;
}

// Writes word at to.
template <typename Word>
void storeWord(char* to, Word word) {
  std::memcpy(to, &word, sizeof word);
}

// A piece of 1 to 8 bytes at from in one word that holds every one of them,
// so that pieces of one size that differ in a byte give different words:
// two four-byte words, overlapping, from four bytes on; else the first, the
// middle and the last byte.
inline std::uint64_t loadShortWord(const char* from, std::size_t size) {
  if (size >= 4) {
    return std::uint64_t{loadWord<std::uint32_t>(from)} << 32 |
           loadWord<std::uint32_t>(from + size - 4);
  }
  const auto byteAt = [from](std::size_t i) {
    return std::uint64_t{static_cast<unsigned char>(from[i])};
  };
  return byteAt(0) << 16 | byteAt(size / 2) << 8 | byteAt(size - 1);
}

}  // namespace conference

#endif  // CONFERENCE_LETTERS_TEXT_SHORT_WORD_H_
