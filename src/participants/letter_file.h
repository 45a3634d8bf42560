#ifndef CONFERENCE_LETTERS_PARTICIPANTS_LETTER_FILE_H_
#define CONFERENCE_LETTERS_PARTICIPANTS_LETTER_FILE_H_

#include <fstream>
#include <ostream>
#include <string>

namespace conference {

// One letter file in the current directory, named first name "." last name
// ".txt", open for writing as text from construction to close(). A name that
// could leave the directory or name something else is never opened; the
// stream then discards what is written to it.
class LetterFile {
 public:
  LetterFile(const std::string& firstName, const std::string& lastName);
  LetterFile(const LetterFile&) = delete;
  LetterFile& operator=(const LetterFile&) = delete;
  // Closes the file if close() has not been called.
  ~LetterFile();

  // The stream to write the letter into; valid until this object is gone.
  std::ostream& stream() { return file; }

  // Closes the file. When the name was refused, or the file could not be
  // created, written or closed, writes one "Cannot write letter file: "
  // line naming it on standard error. Later calls do nothing.
  void close();

  // Whether name may be opened as a letter: no directory or drive separator,
  // no wildcard or other byte that some file system refuses, no control byte
  // (NUL included), and on Windows no reserved device name before the first
  // dot.
  static bool isAllowedName(const std::string& name);

  // name with every byte below 0x20 and 0x7F shown as \xHH, for messages.
  static std::string printableName(const std::string& name);

  // The last line of every letter.
  static constexpr const char* kClosingLine = "The organiser.\n";

 private:
  const std::string name;
  std::ofstream file;
  bool closed = false;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_PARTICIPANTS_LETTER_FILE_H_
