#include "registration/pass_input.h"

#include <cstdint>
#include <ios>

namespace conference {

namespace {

constexpr std::streamoff kMarkSize = 2;

// Moves source to offset; returns whether it got there.
bool seekTo(std::streambuf& source, std::streamoff offset) {
  return source.pubseekpos(offset, std::ios::in) == std::streampos(offset);
}

}  // namespace

PassInput::PassInput(std::streambuf& source, std::size_t blockSize) {
  const std::streampos end = source.pubseekoff(0, std::ios::end, std::ios::in);
  if (end == std::streampos(-1)) {
    // A source that cannot seek is read as bytes from where it stands, to
    // its end.
    rewound = true;
    reader = std::make_unique<TokenReader>(source, blockSize);
    return;
  }
  rewound = seekTo(source, 0);
  const auto size = static_cast<std::uint64_t>(std::streamoff(end));
  char mark[kMarkSize] = {};
  if (rewound && size >= kMarkSize && source.sgetn(mark, kMarkSize) == kMarkSize) {
    const bool little = mark[0] == '\xFF' && mark[1] == '\xFE';
    const bool big = mark[0] == '\xFE' && mark[1] == '\xFF';
    if (little || big) {
      decoded = std::make_unique<Utf16Source>(
          source,
          little ? Utf16Source::ByteOrder::kLittleEndian : Utf16Source::ByteOrder::kBigEndian,
          size - kMarkSize);
    } else {
      rewound = seekTo(source, 0);
    }
  }
  if (decoded != nullptr) {
    reader = std::make_unique<TokenReader>(*decoded, blockSize);
  } else {
    reader = std::make_unique<TokenReader>(source, blockSize, rewound ? size : 0);
  }
}

PassInput::~PassInput() = default;

bool PassInput::failed() const {
  return !rewound || reader->failed() || (decoded != nullptr && decoded->failed());
}

}  // namespace conference
