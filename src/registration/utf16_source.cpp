/*
 * Presents a UTF-16 byte source as a UTF-8 stream buffer. When the get area runs dry, underflow()
 * reads a block, joins its bytes into code units in the given order and passes each to decode(),
 * which writes through put() at out. An odd byte or a leading surrogate at the end of a block is
 * carried into the next.
 */
#include "registration/utf16_source.h"

#include <algorithm>

#include "platform/unicode.h"

namespace conference {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

constexpr bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Every code unit of a block gives at most three bytes, a leading surrogate
// left from the block before one more U+FFFD, and the end two.
constexpr std::size_t textSize(std::size_t rawSize) { return rawSize / 2 * 3 + 6; }

}  // namespace

Utf16Source::Utf16Source(std::streambuf& source, ByteOrder order, std::uint64_t limit,
                         std::size_t blockSize)
    : source(source, limit),
      order(order),
      rawSize(std::max(blockSize, kMinBlockSize)),
      raw(std::make_unique<char[]>(rawSize)),
      text(std::make_unique<char[]>(textSize(rawSize))) {}

Utf16Source::~Utf16Source() = default;

void Utf16Source::put(char32_t point) { out = platform::appendUtf8(point, out); }

void Utf16Source::decode(char16_t unit) {
  if (highSurrogate != 0) {
    const char16_t high = highSurrogate;
    highSurrogate = 0;
    if (isLowSurrogate(unit)) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      put(0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00));
      return;
    }
    // The unpaired surrogate is replaced, and unit is then handled on its own: D800 0041 gives
    // U+FFFD and A.
    put(kReplacement);
  }
  if (isHighSurrogate(unit)) {
    highSurrogate = unit;
  } else if (isLowSurrogate(unit)) {
    put(kReplacement);
  } else {
    put(unit);
  }
}

Utf16Source::int_type Utf16Source::underflow() {
  out = text.get();
  // A block may yield no text, as when it holds just a leading surrogate; returning then would
  // signal a false end, so reading goes on.
  while (out == text.get() && !ended) {
    const std::size_t kept = oddByte ? 1 : 0;
    const std::size_t got = source.read(raw.get() + kept, rawSize - kept);
    if (got == 0) {
      // What is left over becomes one U+FFFD each, and ended keeps a later call from writing them
      // again.
      ended = true;
      if (highSurrogate != 0) put(kReplacement);
      if (oddByte) put(kReplacement);
      break;
    }
    const std::size_t size = kept + got;
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw.get());
    const std::size_t whole = size & ~std::size_t{1};
    for (std::size_t i = 0; i < whole; i += 2) {
      const unsigned first = bytes[i];
      const unsigned second = bytes[i + 1];
      decode(static_cast<char16_t>(order == ByteOrder::kLittleEndian ? first | second << 8
                                                                     : first << 8 | second));
    }
    oddByte = whole != size;
    if (oddByte) raw[0] = raw[size - 1];
  }
  if (out == text.get()) return traits_type::eof();
  setg(text.get(), text.get(), out);
  return traits_type::to_int_type(*gptr());
}

}  // namespace conference
