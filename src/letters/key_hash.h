#ifndef CONFERENCE_LETTERS_LETTERS_KEY_HASH_H_
#define CONFERENCE_LETTERS_LETTERS_KEY_HASH_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/short_word.h"

namespace conference {

// The hash by which WrittenLetters finds a key. Equal keys hash alike, and
// keys of one length that differ in any byte hash apart, save for the rare
// collision. A word at a time, each mixed in by a multiply and a shift:
// keys are short, and a call into the library's hash costs more than it.
inline std::uint64_t hashOf(std::string_view key) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  std::uint64_t hash = key.size() * kMultiplier;
  const auto mix = [&hash](std::uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  };
  const char* bytes = key.data();
  std::size_t left = key.size();
  for (; left >= 8; left -= 8, bytes += 8) mix(loadWord<std::uint64_t>(bytes));
  if (left > 0) mix(loadShortWord(bytes, left));
  return hash * kMultiplier;
}

}  // namespace conference

#endif  // CONFERENCE_LETTERS_LETTERS_KEY_HASH_H_
