#include "reading/pass_input.h"

#include <cstdint>
#include <ios>
#include <system_error>

#include "reading/limited_source.h"

namespace conference {

namespace {

constexpr std::size_t kMarkSize = 2;

// Moves source to its end, to learn its size, and back to its start, or
// only back to its start when size is nullptr. Returns why it could not:
// the error that the source threw, else that it cannot seek.
std::error_code seekToStart(std::streambuf& source, std::uint64_t* size) {
  try {
    if (size != nullptr) {
      const std::streampos end = source.pubseekoff(0, std::ios::end, std::ios::in);
      if (end == std::streampos(-1)) return std::make_error_code(std::errc::invalid_seek);
      *size = static_cast<std::uint64_t>(std::streamoff(end));
    }
    if (source.pubseekpos(0, std::ios::in) != std::streampos(0)) {
      return std::make_error_code(std::errc::invalid_seek);
    }
  } catch (const std::system_error& thrown) {
    return thrown.code();
  }
  return {};
}

}  // namespace

PassInput::PassInput(std::streambuf& source, std::size_t blockSize) {
  std::uint64_t size = 0;
  // Not in the initialiser list: the same call learns the size.
  // cppcheck-suppress useInitializationList
  failure = seekToStart(source, &size);
  // The mark is read as every other byte is, so that a failed read ends the
  // pass rather than the program.
  char mark[kMarkSize] = {};
  LimitedSource head(source, failure ? 0 : size);
  const std::size_t got = size >= kMarkSize ? head.read(mark, kMarkSize) : 0;
  const bool whole = got == kMarkSize;
  if (head.failed()) failure = head.error();
  const bool little = whole && mark[0] == '\xFF' && mark[1] == '\xFE';
  const bool big = whole && mark[0] == '\xFE' && mark[1] == '\xFF';
  if (!failure && (little || big)) {
    decoded = std::make_unique<Utf16Source>(
        source, little ? Utf16Source::ByteOrder::kLittleEndian : Utf16Source::ByteOrder::kBigEndian,
        size - kMarkSize, blockSize);
    reader = std::make_unique<TokenReader>(*decoded, blockSize);
    return;
  }
  // Back to the start after any byte of a mark that was none, even one
  // that a file shrunk since cut short.
  if (!failure && got > 0) failure = seekToStart(source, nullptr);
  reader = std::make_unique<TokenReader>(source, blockSize, failure ? 0 : size);
}

PassInput::~PassInput() = default;

std::error_code PassInput::error() const {
  if (failure) return failure;
  if (decoded != nullptr && decoded->failed()) return decoded->error();
  return reader->error();
}

}  // namespace conference
