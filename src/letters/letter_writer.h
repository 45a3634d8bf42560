#ifndef CONFERENCE_LETTERS_LETTERS_LETTER_WRITER_H_
#define CONFERENCE_LETTERS_LETTERS_LETTER_WRITER_H_

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <system_error>

#include "letters/letter_name.h"
#include "letters/written_letters.h"
#include "platform/platform.h"
#include "report/reporter.h"
#include "text/text_joiner.h"

namespace conference {

// Writes the letters of one letter pass: composes each letter's name,
// opens, writes and closes its file, and reports a letter that cannot be
// written. Owns what every letter reuses: the text it composes and the
// record of the files written so far. One letter is written at a time, and
// its file is closed before write() returns. While the writer lives, it
// owns the handling of the user's interruptions. It acts on one only
// between calls into the system: it removes the letter it has open, if
// any, and then ends the program by that interruption. So nothing is
// removed from inside a signal handler, and nothing that this run did not
// open. reporter must outlive the writer.
class LetterWriter {
 public:
  // For a pass of about expectedLetters letters, which sizes the record of
  // files written once. Files are told apart as WrittenLetters tells them,
  // by their identity where the folder gives one.
  explicit LetterWriter(Reporter& reporter, std::size_t expectedLetters = 0);
  LetterWriter(const LetterWriter&) = delete;
  LetterWriter& operator=(const LetterWriter&) = delete;
  ~LetterWriter();

  // Returns the pieces joined, in storage of this writer that stays valid
  // until the next compose().
  template <typename... Pieces>
  std::string_view compose(const Pieces&... pieces) {
    return text.join(pieces...);
  }

  // Judges the name of the letter of firstName and lastName before it is
  // composed, by platform::longNameRefusal() when it is longer than the
  // folder takes. Never joins, copies or converts it.
  // Returns true, after reporting the letter as not written, for a name so
  // refused.
  // Returns false for any other name, at the cost of a comparison.
  bool refusesBeforeComposing(std::string_view firstName, std::string_view lastName) {
    // Inline, as every letter asks: a name in UTF-16 has at most as many
    // units as its bytes, so only a name longer in bytes needs the rule.
    return firstName.size() + lastName.size() + kLetterNameAddedBytes > longestName &&
           refusesLongName(firstName, lastName);
  }

  // Writes the file firstName.lastName.txt as the parts in order. Each part
  // goes from its own storage to the system, as one of the letter's flush
  // points.
  // Reports a letter that replaced a file that an earlier letter of this
  // writer wrote, before writing it.
  // Reports a letter that cannot be written whole, and leaves it absent.
  // Reports as kept, and perhaps incomplete, one whose closing alone failed
  // or that cannot be removed, before an interruption ends the run.
  // Refuses a name that refusesBeforeComposing() refuses, but after its
  // copies: callers ask that first.
  // Throws std::bad_alloc only before the file is opened, also when the
  // letter cannot be recorded among those written. The views need live only
  // for the call.
  void write(std::string_view firstName, std::string_view lastName,
             std::initializer_list<std::string_view> parts);

  // Reports the letter of firstName and lastName as not written for reason,
  // for a letter that failed before write(). Allocates nothing but the
  // reason's text.
  void reportNotWritten(std::string_view firstName, std::string_view lastName,
                        std::error_code reason);

 private:
  // refusesBeforeComposing() for a name longer than longestName bytes.
  bool refusesLongName(std::string_view firstName, std::string_view lastName);
  // Ends the program when the user has interrupted it; for the moments when
  // no letter is open.
  void endIfInterrupted();
  // Ends the program by the user's interruption, once the notice of lost
  // messages, if owed, has been tried.
  [[noreturn]] void endByInterruption();

  Reporter& reporter;
  const std::size_t longestName = platform::longestFileName();
  const bool othersMakeNames = platform::othersMayMakeNames();
  platform::InterruptGuard interruptions;
  TextJoiner text;
  WrittenLetters written;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_LETTERS_LETTER_WRITER_H_
