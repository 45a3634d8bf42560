#include "letters/letter_file.h"

#include <array>
#include <cassert>

#include "letters/letter_name.h"
#include "text/byte_copy.h"

namespace conference {

LetterFile::LetterFile(std::string_view firstName, std::string_view lastName) {
  const std::array<std::string_view, 4> pieces = letterName(firstName, lastName);
  std::size_t length = 0;
  for (const std::string_view piece : pieces) length += piece.size();
  char* out = inlineName;
  // The NUL needs a byte too: a name of 63 bytes still fits inline, while one of 64 goes to
  // longName.
  if (length >= kInlineNameCapacity) {
    longName.resize(length);
    out = longName.data();
  }
  for (const std::string_view piece : pieces) out = copyBytes(out, piece);
  *out = '\0';
  // out has stopped at the NUL, so the name begins length bytes before it.
  name = std::string_view(out - length, length);
}

LetterFile::~LetterFile() {
  if (isOpen()) abandon();
}

std::error_code LetterFile::open(bool othersMakeNames) { return file.open(name, othersMakeNames); }

std::error_code LetterFile::write(std::string_view text) {
  assert(isOpen());
  if (!failure) failure = file.write(text);
  return failure;
}

std::error_code LetterFile::close() {
  assert(isOpen());
  // Discarded while still open, so that only the very file that was opened
  // is removed.
  if (failure) {
    kept = !file.discard();
    return failure;
  }
  failure = file.close();
  kept = static_cast<bool>(failure);
  return failure;
}

std::error_code LetterFile::abandon() {
  assert(isOpen());
  if (!failure) failure = std::make_error_code(std::errc::interrupted);
  kept = !file.discard();
  return failure;
}

}  // namespace conference
