#include "registration/pass_input.h"

#include <cstdint>
#include <ios>

#include "registration/limited_source.h"

namespace conference {

namespace {

constexpr std::size_t kMarkSize = 2;

// Moves source to offset; returns whether it got there.
bool seekTo(std::streambuf& source, std::streamoff offset) {
  return source.pubseekpos(offset, std::ios::in) == std::streampos(offset);
}

}  // namespace

PassInput::PassInput(std::streambuf& source, std::size_t blockSize) {
  const std::streampos end = source.pubseekoff(0, std::ios::end, std::ios::in);
  const auto size = end == std::streampos(-1) ? 0 : static_cast<std::uint64_t>(std::streamoff(end));
  if (end == std::streampos(-1) || !seekTo(source, 0)) {
    failure = std::make_error_code(std::errc::invalid_seek);
  }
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
        size - kMarkSize);
    reader = std::make_unique<TokenReader>(*decoded, blockSize);
    return;
  }
  // Back to the start after any byte of a mark that was none, even one
  // that a file shrunk since cut short.
  if (!failure && got > 0 && !seekTo(source, 0)) {
    failure = std::make_error_code(std::errc::invalid_seek);
  }
  reader = std::make_unique<TokenReader>(source, blockSize, failure ? 0 : size);
}

PassInput::~PassInput() = default;

std::error_code PassInput::error() const {
  if (failure) return failure;
  if (decoded != nullptr && decoded->failed()) return decoded->error();
  return reader->error();
}

}  // namespace conference
