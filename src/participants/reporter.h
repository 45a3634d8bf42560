#ifndef CONFERENCE_LETTERS_PARTICIPANTS_REPORTER_H_
#define CONFERENCE_LETTERS_PARTICIPANTS_REPORTER_H_

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string_view>

namespace conference {

// Every line that the program writes for a person to read: bad records on
// the messages stream (standard output), failures on the errors stream
// (standard error). Both streams must outlive the reporter. Writing a line
// never throws; a line that cannot be written is lost.
class Reporter {
 public:
  Reporter(std::ostream& messages, std::ostream& errors);
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  // "Error line #: N" on messages, flushed at once. The first time such a
  // line cannot be written, says so on errors.
  void badRecord(std::uint64_t line);

  // "Cannot open participants.txt".
  void registrationUnreadable();

  // "Not enough memory to read participants.txt".
  void registrationTooLarge();

  // "Cannot write letter file: NAME", with every byte of NAME below 0x20
  // and 0x7F shown as \xHH.
  void letterNotWritten(std::string_view name);
  // The same for the letter of firstName and lastName, naming it without
  // composing the name in memory.
  void letterNotWritten(std::string_view firstName, std::string_view lastName);

  // "Letter file overwrites an earlier participant's letter: NAME".
  void letterOverwrites(std::string_view name);

 private:
  // text, then the pieces of a name as writePrintable() shows them, as one
  // line on errors.
  void errorLine(std::string_view text, std::initializer_list<std::string_view> name = {});
  void writePrintable(std::string_view text);

  std::ostream& messages;
  std::ostream& errors;
  bool messagesLost = false;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_PARTICIPANTS_REPORTER_H_
