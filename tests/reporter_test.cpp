#include "report/reporter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/refusal.h"
#include "support/captured_reporter.h"

namespace conference {
namespace {

TEST(Reporter, ShowsControlBytesOfNamesInHex) {
  support::CapturedReporter captured;
  captured.reporter.letterNotWritten({std::string_view("a\0b\x1F\x7F\x80/\xC3\xA9.txt", 13)},
                                     platform::Refusal::kSlash);
  captured.reporter.letterNotWritten({std::string_view("c\0", 2), ".", "\x7F", ".txt"},
                                     std::make_error_code(std::errc::not_enough_memory));
  captured.reporter.letterOverwrites("a\x7F.b.txt");
  captured.reporter.letterMayBeIncomplete("\x01.b.txt", std::make_error_code(std::errc::io_error));
  EXPECT_EQ(captured.errors.str(),
            "Cannot write letter file: a\\x00b\\x1F\\x7F\x80/\xC3\xA9.txt: the name holds \"/\", "
            "which would put the letter in another folder\n"
            "Cannot write letter file: c\\x00.\\x7F.txt: " +
                std::make_error_code(std::errc::not_enough_memory).message() +
                "\n"
                "Letter file overwrites an earlier participant's letter: a\\x7F.b.txt\n"
                "Cannot write letter file: \\x01.b.txt: " +
                std::make_error_code(std::errc::io_error).message() +
                "; the file is kept and may be incomplete\n");
}

TEST(Reporter, NamesTheLookAlikeAfterTheReasonEscapedAsNamesAre) {
  support::CapturedReporter captured;
  const std::error_code missing = std::make_error_code(std::errc::no_such_file_or_directory);
  captured.reporter.registrationUnreadable(missing, "participants.txt.a\x1B\x7F");
  captured.reporter.registrationUnreadable(missing);
  EXPECT_EQ(captured.errors.str(), "Cannot open participants.txt: " + missing.message() +
                                       " (the folder holds participants.txt.a\\x1B\\x7F)\n"
                                       "Cannot open participants.txt: " +
                                       missing.message() + "\n");
}

TEST(Reporter, SaysOnceThatMessagesWereLost) {
  std::ostream closed(nullptr);  // every write fails, as on a closed pipe
  std::ostringstream errors;
  Reporter reporter(closed, errors);
  reporter.badRecord(1);
  reporter.badRecord(2);
  reporter.registrationUnreadable(platform::Refusal::kNotRegularFile);
  EXPECT_EQ(errors.str(),
            "Cannot write to standard output\nCannot open participants.txt: not a regular file\n");
}

TEST(Reporter, WritesEachBadRecordAsOneFlushedLine) {
  support::CapturedReporter captured;
  captured.reporter.badRecord(7);
  captured.reporter.badRecord(18446744073709551615u);
  EXPECT_EQ(captured.messages.str(), "Error line #: 7\nError line #: 18446744073709551615\n");
  EXPECT_EQ(captured.errors.str(), "");
}

// Takes nothing of the writes from first to last, counting from 1, as a
// full non-blocking pipe would, and all of every other one.
class RefusesWrites : public std::stringbuf {
 public:
  RefusesWrites(int first, int last) : first(first), last(last) {}

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize size) override {
    ++writes;
    if (writes >= first && writes <= last) return 0;
    return std::stringbuf::xsputn(bytes, size);
  }

 private:
  const int first;
  const int last;
  int writes = 0;
};

TEST(Reporter, LosesOnlyTheLineThatFailedAndWritesLongLinesWhole) {
  RefusesWrites buffer(1, 1);
  std::ostream errors(&buffer);
  std::ostringstream messages;
  Reporter reporter(messages, errors);
  const std::string longName(1500, 'n');
  reporter.letterNotWritten({"lost.txt"}, platform::Refusal::kDeviceName);
  reporter.letterNotWritten({longName, "\x01"}, platform::Refusal::kDeviceName);
  reporter.letterOverwrites("Ann.Lee.txt");
  EXPECT_EQ(buffer.str(),
            "Cannot write letter file: " + longName +
                "\\x01: Windows reserves the name for a device\n"
                "Letter file overwrites an earlier participant's letter: Ann.Lee.txt\n");
}

// A long line goes out in pieces: one that fails still leaves the line
// ended, at once, or before the next line when its end failed too, so that
// the next line is a line of its own.
TEST(Reporter, EndsALongLineThatFailedPartWay) {
  for (const int lastRefused : {2, 3, 4}) {
    SCOPED_TRACE("writes 2 to " + std::to_string(lastRefused) + " refused");
    RefusesWrites buffer(2, lastRefused);
    std::ostream errors(&buffer);
    std::ostringstream messages;
    Reporter reporter(messages, errors);
    reporter.letterNotWritten({std::string(1500, 'n')}, platform::Refusal::kDeviceName);
    // Lost whole when the stream takes nothing yet.
    if (lastRefused == 4) reporter.letterOverwrites("Lost.txt");
    reporter.letterOverwrites("Ann.Lee.txt");
    const std::string written = buffer.str();
    EXPECT_EQ(written.find("Cannot write letter file: nnn"), 0u) << written;
    EXPECT_EQ(written.substr(written.find('\n')),
              "\nLetter file overwrites an earlier participant's letter: Ann.Lee.txt\n");
  }
}

// The notice of lost messages that cannot be written stays owed: it goes
// out before the next line that errors takes, or when the reporter ends.
TEST(Reporter, OwesTheNoticeOfLostMessagesUntilItIsWritten) {
  const std::string notice = "Cannot write to standard output\n";
  std::ostream closed(nullptr);
  {
    RefusesWrites buffer(1, 2);
    std::ostream errors(&buffer);
    Reporter reporter(closed, errors);
    reporter.badRecord(1);
    reporter.badRecord(2);
    reporter.letterOverwrites("Ann.Lee.txt");
    reporter.badRecord(3);
    EXPECT_EQ(buffer.str(),
              notice + "Letter file overwrites an earlier participant's letter: Ann.Lee.txt\n");
  }
  RefusesWrites buffer(1, 1);
  std::ostream errors(&buffer);
  {
    Reporter reporter(closed, errors);
    reporter.badRecord(1);
    EXPECT_EQ(buffer.str(), "");
  }
  EXPECT_EQ(buffer.str(), notice);
}

// With 2>&1 both streams share the lines of one file: a line cut short on
// standard error is ended before the next message on standard output.
TEST(Reporter, EndsATornLineBeforeTheOtherStreamsLineWhenTheyAreOneFile) {
  RefusesWrites buffer(2, 3);
  std::ostream output(&buffer);
  std::ostream errors(&buffer);
  Reporter reporter(output, errors, true);
  reporter.letterNotWritten({std::string(1500, 'n')}, platform::Refusal::kDeviceName);
  reporter.badRecord(5);
  const std::string written = buffer.str();
  EXPECT_EQ(written.substr(written.find('\n')), "\nError line #: 5\n");
}

}  // namespace
}  // namespace conference
