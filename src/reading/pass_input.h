#ifndef CONFERENCE_LETTERS_READING_PASS_INPUT_H_
#define CONFERENCE_LETTERS_READING_PASS_INPUT_H_

#include <cstddef>
#include <memory>
#include <streambuf>
#include <system_error>

#include "reading/token_reader.h"
#include "reading/utf16_source.h"

namespace conference {

// What one pass reads of a registration source: the bytes that it holds
// when the pass begins, from its start (output appended during the run is
// never read back), as tokens. A source that starts with a UTF-16 byte
// order mark (FF FE little endian, FE FF big endian) is read as its text
// in UTF-8; any other as the bytes it holds. A source that cannot seek to
// its end and back gives no token and fails. Owns the decoder and the token
// reader; source must outlive it.
class PassInput {
 public:
  // Reads source, and decodes UTF-16, in blocks of blockSize bytes.
  PassInput(std::streambuf& source, std::size_t blockSize);
  PassInput(const PassInput&) = delete;
  PassInput& operator=(const PassInput&) = delete;
  ~PassInput();

  TokenReader& tokens() { return *reader; }

  // Why the source could not be read from its start or a read of it
  // failed; no error when every read succeeded.
  std::error_code error() const;

 private:
  std::error_code failure;  // seeking or reading the mark
  std::unique_ptr<Utf16Source> decoded;
  std::unique_ptr<TokenReader> reader;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_READING_PASS_INPUT_H_
