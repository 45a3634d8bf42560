/*
 * Splits a byte stream into tokens and numbers, one block at a time. nextToken() and readNumber()
 * both start with skipWhiteSpace(), which counts lines, then take bytes from next up to end and
 * call refill() when the two meet. The byte that stops a token or number stays unread, so the
 * following call sees it and counts it if it ends a line.
 */
#include "registration/token_reader.h"

#include <cstring>
#include <ios>

namespace conference {

namespace {

constexpr bool isWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kByteOrderMarkSize = sizeof kByteOrderMark - 1;

}  // namespace

TokenReader::TokenReader(std::streambuf& source)
    : source(source), block(std::make_unique<char[]>(kBlockSize)) {}

TokenReader::~TokenReader() = default;

bool TokenReader::refill() {
  if (exhausted) return false;
  std::streamsize got = 0;
  // A file stream's buffer throws when the read itself fails (a directory,
  // a device error); that must end the input, not the program.
  try {
    got = source.sgetn(block.get(), static_cast<std::streamsize>(kBlockSize));
  } catch (...) {
    readFailed = true;
    got = 0;
  }
  if (got <= 0) {
    exhausted = true;
    next = end = nullptr;
    return false;
  }
  next = block.get();
  end = next + got;
  // sgetn returns less than asked only at the end, so a mark is never split.
  if (!started) {
    started = true;
    if (static_cast<std::size_t>(got) >= kByteOrderMarkSize &&
        std::memcmp(next, kByteOrderMark, kByteOrderMarkSize) == 0) {
      // A block holding the mark alone leaves next equal to end although true is returned. The
      // first refill comes from skipWhiteSpace(), whose loop copes with that.
      next += kByteOrderMarkSize;
    }
  }
  return true;
}

bool TokenReader::skipWhiteSpace() {
  for (;;) {
    for (; next != end; ++next) {
      const char c = *next;
      if (c == '\n') {
        // The LF of a CR LF was counted at its CR, which may have ended the block before.
        if (!afterCarriageReturn) ++line;
        afterCarriageReturn = false;
      } else if (c == '\r') {
        ++line;
        afterCarriageReturn = true;
      } else if (isWhiteSpace(c)) {
        afterCarriageReturn = false;
      } else {
        afterCarriageReturn = false;
        return true;
      }
    }
    if (!refill()) return false;
  }
}

bool TokenReader::nextToken(std::string* token) {
  token->clear();
  if (!skipWhiteSpace()) return false;
  tokenStartLine = line;
  for (;;) {
    const char* const start = next;
    while (next != end && !isWhiteSpace(*next)) ++next;
    // Appended before refill() overwrites the block, since the token may go on in the next one.
    token->append(start, static_cast<std::size_t>(next - start));
    if (next != end || !refill()) return true;
  }
}

bool TokenReader::readNumber(std::int32_t* value) {
  if (!skipWhiteSpace()) return false;
  bool negative = false;
  if (*next == '+' || *next == '-') {
    negative = *next == '-';
    ++next;
  }
  // -2147483648 fits, 2147483648 does not.
  const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
  std::uint64_t magnitude = 0;
  bool anyDigit = false;
  bool overflow = false;
  while (next != end || refill()) {
    const char c = *next;
    if (c < '0' || c > '9') break;
    anyDigit = true;
    // After an overflow the digits are still consumed but no longer added, so magnitude cannot
    // wrap.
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
