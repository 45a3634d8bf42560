#ifndef CONFERENCE_LETTERS_READING_UTF16_SCAN_H_
#define CONFERENCE_LETTERS_READING_UTF16_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace conference {

// The kernels of the UTF-16 decoder's fast path, for the text of most
// registrations, which is ASCII. Each group's copy() looks at kUnits code
// units at bytes, in byte order kOrder. It writes their low bytes to out and
// returns true when every one is below U+0080; else it returns false and
// writes nothing. It reads exactly 2 * kUnits bytes. The word kernel runs
// on every target, the SSE2 one where the target has SSE2; tests run each
// against the unit-at-a-time rule.

enum class Utf16ByteOrder { kLittleEndian, kBigEndian };

// Four units in a 64-bit word.
struct Utf16WordGroup {
  static constexpr std::size_t kUnits = 4;

  template <Utf16ByteOrder kOrder>
  static bool copy(const unsigned char* bytes, char* out) {
    // The bits that ASCII leaves clear, in memory order.
    static constexpr unsigned char kLittle[8] = {0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF};
    static constexpr unsigned char kBig[8] = {0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80};
    std::uint64_t word = 0;
    std::uint64_t notAscii = 0;
    std::memcpy(&word, bytes, sizeof word);
    std::memcpy(&notAscii, kOrder == Utf16ByteOrder::kLittleEndian ? kLittle : kBig,
                sizeof notAscii);
    if ((word & notAscii) != 0) return false;
    const unsigned char* low = kOrder == Utf16ByteOrder::kLittleEndian ? bytes : bytes + 1;
    out[0] = static_cast<char>(low[0]);
    out[1] = static_cast<char>(low[2]);
    out[2] = static_cast<char>(low[4]);
    out[3] = static_cast<char>(low[6]);
    return true;
  }
};

#ifdef __SSE2__
// Sixteen units in two SSE2 registers.
struct Utf16Sse2Group {
  static constexpr std::size_t kUnits = 16;

  template <Utf16ByteOrder kOrder>
  static bool copy(const unsigned char* bytes, char* out) {
    __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
    // A lane holds a unit's bytes in memory order: the unit itself when it
    // is little endian, swapped when big.
    const __m128i notAscii = _mm_set1_epi16(
        static_cast<short>(kOrder == Utf16ByteOrder::kLittleEndian ? 0xFF80 : 0x80FF));
    const __m128i stray = _mm_and_si128(_mm_or_si128(first, second), notAscii);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(stray, _mm_setzero_si128())) != 0xFFFF) return false;
    if (kOrder == Utf16ByteOrder::kBigEndian) {
      first = _mm_srli_epi16(first, 8);
      second = _mm_srli_epi16(second, 8);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(first, second));
    return true;
  }
};
#endif

// The kernel that the decoder uses on this target.
#ifdef __SSE2__
using Utf16AsciiGroup = Utf16Sse2Group;
#else
using Utf16AsciiGroup = Utf16WordGroup;
#endif

}  // namespace conference

#endif  // CONFERENCE_LETTERS_READING_UTF16_SCAN_H_
