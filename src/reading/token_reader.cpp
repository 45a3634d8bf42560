#include "reading/token_reader.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace conference {

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kByteOrderMarkSize = sizeof kByteOrderMark - 1;

}  // namespace

TokenReader::TokenReader(std::streambuf& source, std::size_t blockSize, std::uint64_t limit)
    : source(source, limit),
      blockCapacity(std::max(blockSize, kMinBlockSize)),
      block(std::make_unique<char[]>(blockCapacity + kTokenScanReach)) {}

TokenReader::~TokenReader() = default;

bool TokenReader::refill() {
  if (exhausted) return false;
  if (heldCount != 0) keepHeldTokens();
  const std::size_t got = source.read(block.get(), blockCapacity);
  if (got == 0) {
    exhausted = true;
    next = end = nullptr;
    return false;
  }
  next = block.get();
  end = next + got;
  // A blank after the block ends every token scan there without a bound
  // check.
  block[got] = ' ';
  // sgetn returns less than asked only at the end, so a mark is never split.
  if (!started) {
    started = true;
    if (got >= kByteOrderMarkSize && std::memcmp(next, kByteOrderMark, kByteOrderMarkSize) == 0) {
      next += kByteOrderMarkSize;
    }
  }
  return true;
}

// The loops work on locals: a store to a member inside them would have to
// be redone every byte, as the bytes read might alias it. A CR at a block's
// end is carried only here: the call goes on into the next block, and
// returns before a token or at the end of the input, so no other reader of
// white space ever starts after a CR whose LF it could count again.
bool TokenReader::skipWhiteSpace() {
  bool cr = false;
  for (;;) {
    const char* p = next;
    const char* const stop = end;
    std::uint64_t lines = line;
    for (; p != stop; ++p) {
      const char c = *p;
      if (!isWhiteSpace(c)) {
        next = p;
        line = lines;
        return true;
      }
      if (c == '\n') {
        lines += cr ? 0 : 1;  // the LF of a CR LF ends no further line
        cr = false;
      } else {
        cr = c == '\r';
        lines += cr ? 1 : 0;
      }
    }
    next = p;
    line = lines;
    if (!refill()) return false;
  }
}

bool TokenReader::nextAcrossBlocks(std::string_view* token, std::size_t keep) {
  if (!skipWhiteSpace()) {
    *token = std::string_view();
    return false;
  }
  readToken(token, keep, &spill);
  return true;
}

std::size_t TokenReader::nextTokensAcrossBlocks(std::string_view* tokens, std::size_t count,
                                                std::size_t found) {
  held = tokens;
  for (; found < count; ++found) {
    if (nextInBlock(&tokens[found], std::string::npos)) continue;
    heldCount = found;
    if (!skipWhiteSpace()) break;
    readToken(&tokens[found], std::string::npos, &together[found]);
  }
  heldCount = 0;
  for (std::size_t missing = found; missing < count; ++missing) tokens[missing] = {};
  return found;
}

void TokenReader::keepHeldTokens() {
  // A held token is in the block unless it was spilled into its own storage.
  for (std::size_t i = 0; i < heldCount; ++i) {
    if (held[i].data() == together[i].data()) continue;
    together[i].assign(held[i]);
    held[i] = together[i];
  }
}

void TokenReader::readToken(std::string_view* token, std::size_t keep, std::string* spilled) {
  tokenStartLine = line;
  const char* start = next;
  assert(*end == ' ');
  next = tokenEnd(start);
  if (next != end) {
    *token = std::string_view(start, std::min(static_cast<std::size_t>(next - start), keep));
    return;
  }
  spilled->assign(start, std::min(static_cast<std::size_t>(next - start), keep));
  while (refill()) {
    start = next;
    next = tokenEnd(start);
    if (spilled->size() < keep) {
      spilled->append(start,
                      std::min(static_cast<std::size_t>(next - start), keep - spilled->size()));
    }
    if (next != end) break;
  }
  *token = *spilled;
}

std::uint64_t TokenReader::countTokensEqualTo(char c) {
  std::uint64_t count = 0;
  bool spaceBefore = true;  // before the current block: the start, or white space
  bool pending = false;     // a lone c ended the last block
  while (refill()) {
    const char* const begin = next;
    next = end;
    if (begin == end) continue;  // only a byte order mark
    if (pending && isWhiteSpace(*begin)) ++count;
    pending = false;
    // Far fewer bytes equal c than there are tokens, so seek them directly.
    const char* p = begin;
    while (p != end) {
      const auto* hit =
          static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end - p)));
      if (hit == nullptr) break;
      if (hit == begin ? spaceBefore : isWhiteSpace(hit[-1])) {
        if (hit + 1 == end) {
          pending = true;
        } else if (isWhiteSpace(hit[1])) {
          ++count;
        }
      }
      p = hit + 1;
    }
    spaceBefore = isWhiteSpace(end[-1]);
  }
  return pending ? count + 1 : count;
}

bool TokenReader::readNumber(std::int32_t* value) {
  if (!skipWhiteSpace()) return false;
  bool negative = false;
  if (*next == '+' || *next == '-') {
    negative = *next == '-';
    ++next;
  }
  const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  std::uint64_t magnitude = 0;
  bool anyDigit = false;
  bool overflow = false;
  while (next != end || refill()) {
    const char c = *next;
    if (c < '0' || c > '9') break;
    anyDigit = true;
    if (!overflow) {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
      overflow = magnitude > limit;
    }
    ++next;
  }
  if (!anyDigit || overflow) return false;
  *value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                    : static_cast<std::int32_t>(magnitude);
  return true;
}

}  // namespace conference
