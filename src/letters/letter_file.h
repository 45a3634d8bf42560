#ifndef CONFERENCE_LETTERS_LETTERS_LETTER_FILE_H_
#define CONFERENCE_LETTERS_LETTERS_LETTER_FILE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/platform.h"

namespace conference {

// One letter file in the current directory, created (or emptied) by open()
// and open until close(). Owns its name and its open file. A name that
// could leave the directory or name something else is never opened. A
// letter whose writes failed, or that is destroyed without close(), is
// removed again; only ever the very file that open() opened, so a symbolic
// link stays, as does what it points to, and a letter whose closing alone
// failed, or that could not be removed, is kept.
class LetterFile {
 public:
  // The letter named firstName "." lastName ".txt", not yet opened.
  LetterFile(std::string_view firstName, std::string_view lastName);
  LetterFile(const LetterFile&) = delete;
  LetterFile& operator=(const LetterFile&) = delete;
  ~LetterFile();

  // Opens the file for writing as text, in a folder where others may make
  // names or not (platform::othersMayMakeNames()). Returns no error when it
  // is open, else why not: its name refused, or the system's error.
  // Requires a letter that was never opened.
  std::error_code open(bool othersMakeNames = true);

  bool isOpen() const { return file.isOpen(); }

  // Whether open() found a file under the name, and the identity of the
  // file it opened, as platform::OutputFile gives them. Require an open
  // letter.
  bool foundExisting() const { return file.foundExisting(); }
  platform::FileIdentity identity() const { return file.identity(); }

  // Writes text, as text (the platform's line ends), straight to the
  // system: each write is one of the letter's flush points. Returns the
  // error of this or of an earlier write; does nothing once one failed.
  // Requires an open letter.
  std::error_code write(std::string_view text);

  // Closes the file. Returns no error when the whole letter reached it.
  // When a write failed, removes the letter and returns that failure; when
  // only the closing failed, returns its failure and keeps the file, which
  // may be incomplete, as it keeps one whose removal failed: wasKept() then
  // says so. Requires an open letter.
  std::error_code close();

  // Whether close() or abandon() kept the file of a failed letter.
  bool wasKept() const { return kept; }

  // Closes and removes the letter, whatever was written; when it cannot be
  // removed, it is kept, as wasKept() then says. Returns why the letter is
  // not whole: the failure of a write, else std::errc::interrupted.
  // Requires an open letter.
  std::error_code abandon();

  // The letter's name, followed in memory by a NUL; owned by the letter.
  std::string_view getName() const { return name; }

 private:
  // Names that fit are kept here, which spares nearly every letter an
  // allocation; longName holds the others.
  static constexpr std::size_t kInlineNameCapacity = 64;
  char inlineName[kInlineNameCapacity];
  std::string longName;
  std::string_view name;
  platform::OutputFile file;
  std::error_code failure;
  bool kept = false;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_LETTERS_LETTER_FILE_H_
