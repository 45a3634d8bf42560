#include "letters/letter_file.h"

#include <cstring>

#include "platform/file_names.h"
#include "platform/platform.h"

namespace conference {

LetterFile::LetterFile(std::string_view firstName, std::string_view lastName, std::filebuf& file)
    : file(file) {
  constexpr std::string_view kDot = ".";
  constexpr std::string_view kExtension = ".txt";
  const std::size_t length = firstName.size() + kDot.size() + lastName.size() + kExtension.size();
  char* out = inlineName;
  if (length >= kInlineNameCapacity) {
    longName.resize(length);
    out = longName.data();
  }
  for (const std::string_view piece : {firstName, kDot, lastName, kExtension}) {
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
