#ifndef CONFERENCE_LETTERS_READING_UTF16_SOURCE_H_
#define CONFERENCE_LETTERS_READING_UTF16_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <streambuf>

#include "reading/limited_source.h"

namespace conference {

// UTF-16 text read from another buffer, handed out as UTF-8. A code unit
// that cannot be decoded (an unpaired surrogate, a final odd byte) becomes
// U+FFFD, one for each; everything else is kept, NUL included. Never throws
// for bad input; a failed read of the source ends the text.
class Utf16Source : public std::streambuf {
 public:
  enum class ByteOrder { kLittleEndian, kBigEndian };
  // How a group of ASCII code units is copied at once: four in a 64-bit
  // word, or sixteen in SSE2 registers where the target has them.
  enum class Kernel { kWord, kSse2 };
#ifdef __SSE2__
  static constexpr Kernel kDefaultKernel = Kernel::kSse2;
#else
  static constexpr Kernel kDefaultKernel = Kernel::kWord;
#endif

  static constexpr std::size_t kDefaultBlockSize = std::size_t{64} * 1024;
  // The least block size: room for a byte kept from the last read and one
  // more.
  static constexpr std::size_t kMinBlockSize = 2;

  // Decodes at most limit bytes of source, which must outlive this buffer,
  // from where it stands, reading blockSize bytes at a time (at least
  // kMinBlockSize; tests use small ones to reach the block edges) and
  // copying ASCII with kernel (kSse2 is the word kernel on a target without
  // SSE2; tests run each). Throws std::bad_alloc.
  Utf16Source(std::streambuf& source, ByteOrder order, std::uint64_t limit,
              std::size_t blockSize = kDefaultBlockSize, Kernel kernel = kDefaultKernel);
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
  const Decoder decoder;  // for the byte order and the kernel
  const std::size_t rawSize;
  const std::unique_ptr<char[]> raw;
  const std::unique_ptr<char[]> text;
  char16_t highSurrogate = 0;  // a leading surrogate waiting for its pair
  bool oddByte = false;        // raw[0] holds a byte of a unit cut by a read
  bool ended = false;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_READING_UTF16_SOURCE_H_
