#ifndef CONFERENCE_LETTERS_READING_TOKEN_READER_H_
#define CONFERENCE_LETTERS_READING_TOKEN_READER_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

#include "reading/limited_source.h"
#include "reading/token_scan.h"

namespace conference {

// Reads a registration file as tokens: maximal runs of bytes other than
// blank, tab, LF, CR, vertical tab and form feed. Counts lines as it goes
// (a line ends at LF, at CR LF or at a lone CR) and skips a UTF-8 byte order
// mark at the very start. Reads its source in blocks; a failed read ends
// the input and is remembered in failed(). Throws std::bad_alloc only from
// the constructor and where a token runs across blocks, for the copy of it
// that outlives its block.
class TokenReader {
 public:
  static constexpr std::size_t kDefaultBlockSize = std::size_t{64} * 1024;
  // The least block size: a byte order mark must fit in the first block.
  static constexpr std::size_t kMinBlockSize = 3;

  static constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

  // Reads at most limit bytes from source, which must outlive the reader,
  // in blocks of blockSize bytes (at least kMinBlockSize; tests use small
  // ones to reach the block boundaries). Throws std::bad_alloc without the
  // memory for a block.
  explicit TokenReader(std::streambuf& source, std::size_t blockSize = kDefaultBlockSize,
                       std::uint64_t limit = kNoLimit);
  TokenReader(const TokenReader&) = delete;
  TokenReader& operator=(const TokenReader&) = delete;
  ~TokenReader();

  // Points *token at the next token and returns true; the view stays valid
  // until the next call on this reader. At the end of the input, empties
  // *token and returns false.
  bool nextToken(std::string_view* token);

  // As nextToken(), for a token in tag position, but keeps only its first
  // two bytes. That tells a one-byte tag from any other, and a run of
  // garbage costs no memory.
  bool nextTag(std::string_view* tag);

  // Reads the next count tokens into tokens[0] to tokens[count - 1], as
  // nextToken() reads one. Requires count of at most kMostTogether.
  // Returns how many it found: fewer only at the end of the input, the
  // missing ones empty.
  // Unlike nextToken()'s, the views stay valid together, until the next call
  // on this reader.
  static constexpr std::size_t kMostTogether = 3;
  std::size_t nextTokens(std::string_view* tokens, std::size_t count);

  // Reads a number: optional white space, an optional sign, then decimal
  // digits, stopping at the first byte that cannot continue it. Returns true
  // and sets *value when there was at least one digit and the value fits a
  // signed 32-bit integer; otherwise returns false and leaves *value as it
  // was. Either way what was read stays used up, an overflowing run of digits
  // in whole.
  bool readNumber(std::int32_t* value);

  // Reads the whole input and returns how many of its tokens are the single
  // byte c. Only for a reader that has read nothing yet; counts no lines.
  std::uint64_t countTokensEqualTo(char c);

  // The line, counting from 1, on which the token last returned by
  // nextToken() starts.
  std::uint64_t tokenLine() const { return tokenStartLine; }

  // Whether reading the source failed, as opposed to reaching its end.
  bool failed() const { return source.failed(); }

  // Why reading the source failed, or no error.
  std::error_code error() const { return source.error(); }

 private:
  // The common case, inline: a blank, a tab or a line end (LF or CR LF)
  // right after a token, then a token that ends within the block. Reads it
  // as nextAcrossBlocks() would and returns true; otherwise changes nothing
  // and returns false.
  bool nextInBlock(std::string_view* token, std::size_t keep);
  // Makes the next block current. Returns false at the end of the input.
  bool refill();
  // The next token wherever it lies, of which at most keep bytes are kept in
  // *token, as nextToken() and nextTag() say.
  bool nextAcrossBlocks(std::string_view* token, std::size_t keep);
  // Skips white space, counting line ends. Returns false at the end of the
  // input, true when positioned on a byte of a token.
  bool skipWhiteSpace();
  // The end of the token run that starts at p, within the current block,
  // whose blank sentinel stops it at the latest (token_scan.h).
  static const char* tokenEnd(const char* p);
  // Moves past the token that starts at next, keeping at most keep bytes of
  // it in *token; a token that runs over a block boundary is kept in spilled.
  void readToken(std::string_view* token, std::size_t keep, std::string* spilled);
  // nextTokens() from tokens[found] on, wherever they lie, the ones before
  // read already.
  std::size_t nextTokensAcrossBlocks(std::string_view* tokens, std::size_t count,
                                     std::size_t found);
  // Gives the tokens that nextTokens() has read so far, and that lie in the
  // block, storage of their own before the block is read over.
  void keepHeldTokens();

  // Whether c separates tokens: blank, tab, LF, CR, vertical tab, form feed.
  static bool isWhiteSpace(char c) { return isTokenWhiteSpace(c); }

  LimitedSource source;
  const std::size_t blockCapacity;
  // blockCapacity bytes, the sentinel and what the group scan may read
  // after it.
  const std::unique_ptr<char[]> block;
  // Holds a token that runs over a block boundary.
  std::string spill;
  // The tokens of one nextTokens() call, while it reads them, and storage
  // for those that a new block would overwrite.
  std::string_view* held = nullptr;
  std::size_t heldCount = 0;
  std::string together[kMostTogether];
  const char* next = nullptr;
  const char* end = nullptr;
  std::uint64_t line = 1;
  std::uint64_t tokenStartLine = 0;
  bool started = false;
  bool exhausted = false;
};

inline bool TokenReader::nextToken(std::string_view* token) {
  return nextInBlock(token, std::string::npos) || nextAcrossBlocks(token, std::string::npos);
}

inline bool TokenReader::nextTag(std::string_view* tag) {
  return nextInBlock(tag, 2) || nextAcrossBlocks(tag, 2);
}

inline std::size_t TokenReader::nextTokens(std::string_view* tokens, std::size_t count) {
  assert(count <= kMostTogether);
  for (std::size_t found = 0; found < count; ++found) {
    if (!nextInBlock(&tokens[found], std::string::npos)) {
      return nextTokensAcrossBlocks(tokens, count, found);
    }
  }
  return count;
}

inline bool TokenReader::nextInBlock(std::string_view* token, std::size_t keep) {
  const char* start = next;
  if (start == end) return false;
  // The blank after the block: what *start and tokenEnd() read at the end.
  assert(*end == ' ');
  std::uint64_t lines = line;
  const char c = *start++;
  if (c == '\n') {
    ++lines;
  } else if (c == '\r' && *start == '\n') {
    ++lines;
    ++start;
  } else if (c != ' ' && c != '\t') {
    return false;
  }
  const char* const stop = tokenEnd(start);
  if (stop == start || stop >= end) return false;
  line = lines;
  tokenStartLine = lines;
  next = stop;
  const auto size = static_cast<std::size_t>(stop - start);
  *token = std::string_view(start, size < keep ? size : keep);
  return true;
}

inline const char* TokenReader::tokenEnd(const char* p) { return scanTokenEnd(p); }

}  // namespace conference

#endif  // CONFERENCE_LETTERS_READING_TOKEN_READER_H_
