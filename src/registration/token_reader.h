#ifndef CONFERENCE_LETTERS_REGISTRATION_TOKEN_READER_H_
#define CONFERENCE_LETTERS_REGISTRATION_TOKEN_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

#include "registration/limited_source.h"

namespace conference {

// Reads a registration file as tokens: maximal runs of bytes other than
// blank, tab, LF, CR, vertical tab and form feed. Counts lines as it goes
// (a line ends at LF, at CR LF or at a lone CR) and skips a UTF-8 byte order
// mark at the very start. Reads its source in blocks and never throws: a
// failed read ends the input and is remembered in failed().
class TokenReader {
 public:
  static constexpr std::size_t kDefaultBlockSize = std::size_t{64} * 1024;
  // The least block size: a byte order mark must fit in the first block.
  static constexpr std::size_t kMinBlockSize = 3;

  static constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

  // Reads at most limit bytes from source, which must outlive the reader,
  // in blocks of blockSize bytes (at least kMinBlockSize; tests use small
  // ones to reach the block boundaries).
  explicit TokenReader(std::streambuf& source, std::size_t blockSize = kDefaultBlockSize,
                       std::uint64_t limit = kNoLimit);
  TokenReader(const TokenReader&) = delete;
  TokenReader& operator=(const TokenReader&) = delete;
  ~TokenReader();

  // Points *token at the next token and returns true; the view stays valid
  // until the next call on this reader. At the end of the input, empties
  // *token and returns false.
  bool nextToken(std::string_view* token);

  // As nextToken(), but for a token in tag position, of which only the
  // first two bytes are kept: enough to tell a one-byte tag from any other,
  // and a run of garbage costs no memory. *tag is at most two bytes long.
  bool nextTag(std::string_view* tag);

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
  // Makes the next block current. Returns false at the end of the input.
  bool refill();
  // The next token, of which at most keep bytes are kept in *token, as
  // nextToken() and nextTag() say.
  bool nextKeeping(std::string_view* token, std::size_t keep);
  // Skips white space, counting line ends. Returns false at the end of the
  // input, true when positioned on a byte of a token.
  bool skipWhiteSpace();
  // The end of the token run that starts at p, within the current block.
  const char* tokenEnd(const char* p) const;
  // Moves past the token that starts at next, keeping at most keep bytes of
  // it in *token.
  void readToken(std::string_view* token, std::size_t keep);

  LimitedSource source;
  const std::size_t blockSize;
  const std::unique_ptr<char[]> block;
  // Holds a token that runs over a block boundary.
  std::string spill;
  const char* next = nullptr;
  const char* end = nullptr;
  std::uint64_t line = 1;
  std::uint64_t tokenStartLine = 0;
  bool afterCarriageReturn = false;
  bool started = false;
  bool exhausted = false;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_REGISTRATION_TOKEN_READER_H_
