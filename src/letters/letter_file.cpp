#include "letters/letter_file.h"

#include <array>
#include <cstring>

#include "letters/letter_name.h"
#include "platform/file_names.h"
#include "platform/platform.h"

namespace conference {

LetterFile::LetterFile(std::string_view firstName, std::string_view lastName, std::filebuf& file)
    : file(file) {
  const std::array<std::string_view, 4> pieces = letterName(firstName, lastName);
  std::size_t length = 0;
  for (const std::string_view piece : pieces) length += piece.size();
  char* out = inlineName;
  if (length >= kInlineNameCapacity) {
    longName.resize(length);
    out = longName.data();
  }
  for (const std::string_view piece : pieces) {
    if (!piece.empty()) std::memcpy(out, piece.data(), piece.size());
    out += piece.size();
  }
  *out = '\0';
  name = std::string_view(out - length, length);
}

bool LetterFile::open(char* buffer, std::size_t size) {
  if (!platform::isAllowedFileName(name)) return false;
  file.pubsetbuf(buffer, static_cast<std::streamsize>(size));
  return platform::openForWriting(&file, name);
}

LetterFile::~LetterFile() {
  if (!closed) abandon();
}

bool LetterFile::write(std::string_view text) {
  if (!isOpen() || failed) return false;
  const auto size = static_cast<std::streamsize>(text.size());
  failed = file.sputn(text.data(), size) != size || file.pubsync() != 0;
  return !failed;
}

bool LetterFile::close() {
  if (closed) return false;
  closed = true;
  if (!isOpen()) return false;
  const bool whole = file.close() != nullptr && !failed;
  if (!whole) platform::removeRegularFile(name);
  return whole;
}

void LetterFile::abandon() {
  failed = true;
  close();
}

}  // namespace conference
