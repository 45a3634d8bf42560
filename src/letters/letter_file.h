#ifndef CONFERENCE_LETTERS_LETTERS_LETTER_FILE_H_
#define CONFERENCE_LETTERS_LETTERS_LETTER_FILE_H_

#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>

namespace conference {

// One letter file in the current directory, created (or emptied) by open()
// and open until close(). A name that could leave the directory or name
// something else is never opened. A letter is whole or
// absent: one whose writes or closing failed, or that is destroyed without
// close(), is removed again, unless its name is not a regular file (a
// symbolic link stays, as does what it points to).
class LetterFile {
 public:
  // The letter named firstName "." lastName ".txt", not yet opened, to be
  // written through file, which must be closed and outlive the letter.
  LetterFile(std::string_view firstName, std::string_view lastName, std::filebuf& file);
  LetterFile(const LetterFile&) = delete;
  LetterFile& operator=(const LetterFile&) = delete;
  ~LetterFile();

  // Opens the file for writing as text, unless its name is refused.
  // buffer, of size bytes, serves the file and must outlive it. Returns
  // whether it opened.
  bool open(char* buffer, std::size_t size);

  // Whether the file is open.
  bool isOpen() const { return file.is_open(); }

  // Writes text, as text (the platform's line ends), and flushes it, so that
  // each write is one of the letter's flush points. Returns whether this and
  // every earlier write reached the file; does nothing once one failed.
  bool write(std::string_view text);

  // Closes the file. Returns true when the whole letter reached it; else
  // removes it. Later calls return false.
  bool close();

  // Closes and removes the letter, whatever was written.
  void abandon();

  // The letter's name, followed in memory by a NUL; owned by the letter.
  std::string_view getName() const { return name; }

 private:
  // Names that fit are kept here, which spares nearly every letter an
  // allocation; longName holds the others.
  static constexpr std::size_t kInlineNameCapacity = 64;
  char inlineName[kInlineNameCapacity];
  std::string longName;
  std::string_view name;
  std::filebuf& file;
  bool failed = false;
  bool closed = false;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_LETTERS_LETTER_FILE_H_
