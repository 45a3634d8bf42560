#ifndef CONFERENCE_LETTERS_READING_UTF16_SOURCE_H_
#define CONFERENCE_LETTERS_READING_UTF16_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <streambuf>

#include "reading/limited_source.h"
#include "reading/utf16_scan.h"

namespace conference {

// UTF-16 text read from another buffer, handed out as UTF-8. A code unit
// that cannot be decoded (an unpaired surrogate, a final odd byte) becomes
// U+FFFD, one for each; everything else is kept, NUL included. Never throws
// for bad input; a failed read of the source ends the text.
class Utf16Source : public std::streambuf {
 public:
  using ByteOrder = Utf16ByteOrder;

  static constexpr std::size_t kDefaultBlockSize = std::size_t{64} * 1024;
  // The least block size: room for a byte kept from the last read and one
  // more.
  static constexpr std::size_t kMinBlockSize = 2;

  // Decodes at most limit bytes of source, from where it stands, reading
  // blockSize bytes at a time (at least kMinBlockSize; tests use small ones
  // to reach the block edges). Requires source to outlive this buffer.
  // Throws std::bad_alloc.
  Utf16Source(std::streambuf& source, ByteOrder order, std::uint64_t limit,
              std::size_t blockSize = kDefaultBlockSize);
  Utf16Source(const Utf16Source&) = delete;
  Utf16Source& operator=(const Utf16Source&) = delete;
  ~Utf16Source() override;

  // Whether reading the source failed, as opposed to reaching its end.
  bool failed() const { return source.failed(); }

  // Why reading the source failed, or no error.
  std::error_code error() const { return source.error(); }

 protected:
  int_type underflow() override;

 private:
  // Decodes units code units at bytes into out, carrying a leading
  // surrogate in *pending, and returns the end of what it wrote.
  using Decoder = char* (*)(const unsigned char* bytes, std::size_t units, char16_t* pending,
                            char* out);

  LimitedSource source;
  const Decoder decoder;  // for the byte order
  const std::size_t rawSize;
  const std::unique_ptr<char[]> raw;
  const std::unique_ptr<char[]> text;
  char16_t highSurrogate = 0;  // a leading surrogate waiting for its pair
  bool oddByte = false;        // raw[0] holds a byte of a unit cut by a read
  bool ended = false;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_READING_UTF16_SOURCE_H_
