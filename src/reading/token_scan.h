#ifndef CONFERENCE_LETTERS_READING_TOKEN_SCAN_H_
#define CONFERENCE_LETTERS_READING_TOKEN_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "text/short_word.h"

namespace conference {

// The kernels of the token scan: each returns the first byte at or after p
// that is white space (blank, tab, LF, CR, vertical tab, form feed, that is
// 32 and 9 to 13), looking at a group of bytes at a time, which costs less
// than a look-up a byte. Each reads whole groups, so up to
// kTokenScanReach - 1 bytes past the white space that stops it must be
// readable: a block keeps that much after its sentinel blank. The word
// kernel runs on every target, the SSE2 one where the target has SSE2;
// tests run each against the byte-at-a-time rule.

// How far a group kernel may read, from the white space that stops it, that
// byte included.
inline constexpr std::size_t kTokenScanReach = 16;

// The bytes that separate tokens, one flag each: a look-up costs less than
// the compares.
struct TokenWhiteSpaceTable {
  bool byByte[256] = {};
  constexpr TokenWhiteSpaceTable() {
    for (const char c : {' ', '\t', '\n', '\r', '\v', '\f'}) {
      byByte[static_cast<unsigned char>(c)] = true;
    }
  }
};
inline constexpr TokenWhiteSpaceTable kTokenWhiteSpace{};

// Whether c is white space, a byte at a time.
inline bool isTokenWhiteSpace(char c) {
  return kTokenWhiteSpace.byByte[static_cast<unsigned char>(c)];
}

// Eight bytes a word: each byte's flag is its own high bit, worked out
// within its byte, so no carry crosses into another. The word that holds
// white space is then looked at byte by byte, which needs no byte order.
inline const char* tokenEndByWords(const char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kLow7 = kOnes * 0x7F;
  for (;; p += 8) {
    const auto word = loadWord<std::uint64_t>(p);
    const std::uint64_t low = word & kLow7;
    // A byte is 32 when its xor with 32 is zero: adding 0x7F to its low
    // seven bits sets the high bit unless all are zero.
    const std::uint64_t blankX = word ^ (kOnes * ' ');
    const std::uint64_t blank = ~(((blankX & kLow7) + kLow7) | blankX | kLow7);
    // From 9 to 13: below 14 makes 141 - low reach 128, at least 9 makes
    // low + 119 reach it, and the byte's own high bit must be clear.
    const std::uint64_t control = (kOnes * 141 - low) & (low + kOnes * 119) & ~word;
    if (((blank | control) & (kOnes * 0x80)) != 0) break;
  }
  while (!isTokenWhiteSpace(*p)) ++p;
  return p;
}

#ifdef __SSE2__
// Sixteen bytes in an SSE2 register, their flags in one mask.
inline const char* tokenEndBySse2(const char* p) {
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i four = _mm_set1_epi8(4);
  const __m128i blank = _mm_set1_epi8(' ');
  for (;; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // 9 to 13 less 9 is at most 4 as an unsigned byte; every other byte
    // wraps or stays above.
    const __m128i fromNine = _mm_sub_epi8(bytes, nine);
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(fromNine, four), fromNine);
    const int mask = _mm_movemask_epi8(_mm_or_si128(control, _mm_cmpeq_epi8(bytes, blank)));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
}
#endif

// The kernel that the token scan uses on this target.
inline const char* scanTokenEnd(const char* p) {
#ifdef __SSE2__
  return tokenEndBySse2(p);
#else
  return tokenEndByWords(p);
#endif
}

}  // namespace conference

#endif  // CONFERENCE_LETTERS_READING_TOKEN_SCAN_H_
