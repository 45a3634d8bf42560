#ifndef CONFERENCE_LETTERS_PARTICIPANTS_LETTER_FILE_H_
#define CONFERENCE_LETTERS_PARTICIPANTS_LETTER_FILE_H_

#include <fstream>
#include <string>
#include <string_view>

namespace conference {

// One letter file in the current directory, named first name "." last name
// ".txt", created (or emptied) at construction and open until close(). A
// name that could leave the directory or name something else is never
// opened. Each write() reaches the file at once, so that the letter's flush
// points are the writes themselves. One letter is written at a time: its
// name and its file buffer are storage that every letter reuses.
class LetterFile {
 public:
  LetterFile(const std::string& firstName, const std::string& lastName);
  LetterFile(const LetterFile&) = delete;
  LetterFile& operator=(const LetterFile&) = delete;
  // Closes the file if close() has not been called.
  ~LetterFile();

  // Whether the file is open and every write so far went through.
  bool good() const { return file.is_open() && !failed; }

  // Writes text, as text (the platform's line ends), and flushes it. Does
  // nothing unless good().
  void write(std::string_view text);

  // Closes the file. When the name was refused, or the file could not be
  // created, written or closed, writes one "Cannot write letter file: "
  // line naming it on standard error. Later calls do nothing.
  void close();

  // Whether name may be opened as a letter: no directory or drive separator,
  // no wildcard or other byte that some file system refuses, no control byte
  // (NUL included), and on Windows no reserved device name before the first
  // dot.
  static bool isAllowedName(std::string_view name);

  // name with every byte below 0x20 and 0x7F shown as \xHH, for messages.
  static std::string printableName(std::string_view name);

  // The last line of every letter.
  static constexpr const char* kClosingLine = "The organiser.\n";

 private:
  const std::string_view name;  // NUL-terminated
  std::filebuf file;
  bool failed = false;
  bool closed = false;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_PARTICIPANTS_LETTER_FILE_H_
