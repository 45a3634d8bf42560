#include "reading/utf16_source.h"

#include <algorithm>

#include "reading/utf16_scan.h"
#include "text/unicode.h"

namespace conference {

namespace {

using ByteOrder = Utf16Source::ByteOrder;

constexpr char32_t kReplacement = 0xFFFD;

constexpr bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Every code unit of a block gives at most three bytes, a leading surrogate
// left from the block before one more U+FFFD, and the end two.
constexpr std::size_t textSize(std::size_t rawSize) { return rawSize / 2 * 3 + 6; }

template <ByteOrder kOrder>
char16_t unitAt(const unsigned char* bytes) {
  const unsigned first = bytes[0];
  const unsigned second = bytes[1];
  return static_cast<char16_t>(kOrder == ByteOrder::kLittleEndian ? first | second << 8
                                                                  : first << 8 | second);
}

// Decodes one code unit, pairing surrogates through high, and returns the
// end of what it wrote at out.
inline char* decodeUnit(char16_t unit, char16_t& high, char* out) {
  if (high != 0) {
    const char16_t leading = high;
    high = 0;
    if (isLowSurrogate(unit)) {
      return appendUtf8(
          0x10000 + ((static_cast<char32_t>(leading) - 0xD800) << 10) + (unit - 0xDC00), out);
    }
    out = appendUtf8(kReplacement, out);
  }
  if (unit < 0x80) {
    *out = static_cast<char>(unit);
    return out + 1;
  }
  if (isHighSurrogate(unit)) {
    high = unit;
    return out;
  }
  return appendUtf8(isLowSurrogate(unit) ? kReplacement : unit, out);
}

// Decodes units code units at bytes into out, with a leading surrogate
// carried in *pending from the block before and to the next, and returns
// the end of what it wrote. A group that is not all ASCII is decoded a unit
// at a time, the whole of it, so that other text pays one failed check a
// group. Works on locals, the members written back after: a store through
// out might alias them, and reloading them would cost more than the
// decoding.
template <ByteOrder kOrder>
char* decodeBlock(const unsigned char* bytes, std::size_t units, char16_t* pending, char* out) {
  using Group = Utf16AsciiGroup;
  constexpr std::size_t kGroup = Group::kUnits;
  char16_t high = *pending;
  std::size_t i = 0;
  for (; units - i >= kGroup; i += kGroup) {
    const unsigned char* const group = bytes + 2 * i;
    if (high == 0 && Group::template copy<kOrder>(group, out)) {
      out += kGroup;
      continue;
    }
    for (std::size_t k = 0; k < kGroup; ++k) {
      out = decodeUnit(unitAt<kOrder>(group + 2 * k), high, out);
    }
  }
  for (; i < units; ++i) out = decodeUnit(unitAt<kOrder>(bytes + 2 * i), high, out);
  *pending = high;
  return out;
}

auto decoderOf(ByteOrder order) {
  return order == ByteOrder::kLittleEndian ? decodeBlock<ByteOrder::kLittleEndian>
                                           : decodeBlock<ByteOrder::kBigEndian>;
}

}  // namespace

Utf16Source::Utf16Source(std::streambuf& source, ByteOrder order, std::uint64_t limit,
                         std::size_t blockSize)
    : source(source, limit),
      decoder(decoderOf(order)),
      rawSize(std::max(blockSize, kMinBlockSize)),
      raw(std::make_unique<char[]>(rawSize)),
      text(std::make_unique<char[]>(textSize(rawSize))) {}

Utf16Source::~Utf16Source() = default;

Utf16Source::int_type Utf16Source::underflow() {
  char* const begin = text.get();
  char* out = begin;
  while (out == begin && !ended) {
    const std::size_t kept = oddByte ? 1 : 0;
    const std::size_t got = source.read(raw.get() + kept, rawSize - kept);
    if (got == 0) {
      ended = true;
      if (highSurrogate != 0) out = appendUtf8(kReplacement, out);
      if (oddByte) out = appendUtf8(kReplacement, out);
      break;
    }
    const std::size_t size = kept + got;
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.get());
    out = decoder(bytes, size / 2, &highSurrogate, out);
    oddByte = size % 2 != 0;
    if (oddByte) raw[0] = raw[size - 1];
  }
  if (out == begin) return traits_type::eof();
  setg(begin, begin, out);
  return traits_type::to_int_type(*gptr());
}

}  // namespace conference
