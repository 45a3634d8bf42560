#ifndef CONFERENCE_LETTERS_REPORT_REPORTER_H_
#define CONFERENCE_LETTERS_REPORT_REPORTER_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string_view>
#include <system_error>

namespace conference {

// What a reporter must know of where its lines go, which the entry asks the
// platform.
struct ReportTarget {
  // Both streams go to one file (as with 2>&1): a line cut short on either
  // is ended before the next on either.
  bool oneFile = false;
  // A name's bytes that are not UTF-8 show as text of the ANSI code page, as
  // on Windows, not as \xHH (shown_text.h).
  bool codePageNames = false;
};

// Every line that the program writes for a person to read: bad records on
// the messages stream (standard output), failures on the errors stream
// (standard error). Both streams must outlive the reporter. Each stream's
// buffer must pass what sputn() is given on to its file and return how much
// of it went, as an unbuffered one does (main() sets standard output so).
// A line of up to 512 bytes goes out in one write, a longer one in pieces.
// A line that cannot be written is lost, and the next one is tried again.
// A line cut short is ended before the next line on its file, so that no
// two lines are ever glued. Writing a line never throws, and allocates
// nothing but the text of a failure's reason.
class Reporter {
 public:
  Reporter(std::ostream& messages, std::ostream& errors, ReportTarget target = {});
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;
  // Makes a last try at a notice of lost messages that is still owed.
  ~Reporter();

  // Writes "Error line #: N", N lineNumber, on messages, flushed at once.
  // The first time such a line is lost, says so on errors, once per reporter.
  // A notice that is lost too is owed until it goes out: it is tried again
  // after each later message and before each later line on errors.
  void badRecord(std::uint64_t lineNumber);

  // "Cannot open participants.txt: REASON", REASON the text of reason; with
  // a folder (the current one's path), followed by " (in FOLDER)", or
  // " (in FOLDER, which holds LOOKALIKE)" with a lookAlike too; with a
  // lookAlike alone, by " (the folder holds LOOKALIKE)". Each is shown as a
  // name is by letterNotWritten().
  void registrationUnreadable(std::error_code reason, std::string_view folder = {},
                              std::string_view lookAlike = {});

  // "Not enough memory to read participants.txt".
  void registrationTooLarge();

  // Writes "Cannot write letter file: NAME: REASON", NAME the pieces joined
  // and REASON the text of reason. Every message shows a name so:
  // - with the bytes that shown_text.h escapes shown as \xHH;
  // - whole up to 765 bytes, the longest letter name of any system;
  // - longer, as its start, cut between characters where its shown form
  //   reaches 255 bytes, then "... (N bytes)".
  // Pieces spare a letter that failed for want of memory, or whose name is
  // too long for any file, the composing of its name.
  void letterNotWritten(std::initializer_list<std::string_view> name, std::error_code reason);

  // "Cannot write letter file: NAME: REASON; the file is kept and may be
  // incomplete", NAME shown as by letterNotWritten(), for a failed letter
  // that stays in the folder: its closing failed, or its removal.
  void letterMayBeIncomplete(std::string_view name, std::error_code reason);

  // "Letter file overwrites an earlier participant's letter: NAME".
  void letterOverwrites(std::string_view name);

  // Writes the notice of lost messages on errors, if it is owed: for an
  // owner about to end the run otherwise than by returning.
  void payOwedNotice();

 private:
  // A stream, and whether the reporter left its file in the middle of a
  // line.
  struct Output {
    std::ostream& stream;
    bool& midLine;
  };

  // text, then the pieces of a name shown as by letterNotWritten(), then
  // ": " and the text of reason when there is one, as one line on errors.
  void errorLine(std::string_view text, std::initializer_list<std::string_view> name = {},
                 std::error_code reason = {});
  // Begins that line on errors, for a caller that appends more before it
  // ends it.
  void beginErrorLine(std::string_view text, std::initializer_list<std::string_view> name,
                      std::error_code reason);
  // Appends the name that the pieces make, shown as by letterNotWritten().
  void appendName(std::initializer_list<std::string_view> name);
  // Appends text with the bytes that shown_text.h escapes shown as \xHH.
  void appendPrintable(std::string_view text);
  // Starts a line for output, first ending one that it left unended.
  void beginLine(Output& output);
  // Appends text to the line, writing out what fills it.
  void append(std::string_view text);
  // Ends the line, writes it and flushes the stream. Returns whether all of
  // it went out.
  bool endLine();
  // Writes what the line holds so far, unless a part of it failed.
  void writeOut();
  // Writes size bytes at text to the line's stream. Returns how many went
  // out, and remembers whether they left the stream mid-line.
  std::size_t put(const char* text, std::size_t size);

  const bool codePageNames;
  bool midLine[2] = {};  // one for each file the streams go to
  Output messages;
  Output errors;
  // Whether a message was lost, and whether errors has been told so.
  enum class LostMessages { kNone, kNoticeOwed, kNoticeWritten };
  LostMessages lostMessages = LostMessages::kNone;
  // The line being made and where it goes; a longer one goes out in pieces.
  static constexpr std::size_t kLineCapacity = 512;
  char line[kLineCapacity];
  std::size_t lineSize = 0;
  Output* lineOutput = nullptr;
  bool lineFailed = false;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_REPORT_REPORTER_H_
