#include "report/reporter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "support/captured_reporter.h"

namespace conference {
namespace {

TEST(Reporter, ShowsControlBytesOfNamesInHex) {
  support::CapturedReporter captured;
  captured.reporter.letterNotWritten({std::string_view("a\0b\x1F\x7F\x80/\xC3\xA9.txt", 13)});
  captured.reporter.letterNotWritten({std::string_view("c\0", 2), ".", "\x7F", ".txt"});
  EXPECT_EQ(captured.errors.str(),
            "Cannot write letter file: a\\x00b\\x1F\\x7F\x80/\xC3\xA9.txt\n"
            "Cannot write letter file: c\\x00.\\x7F.txt\n");
}

TEST(Reporter, SaysOnceThatMessagesWereLost) {
  std::ostream closed(nullptr);  // every write fails, as on a closed pipe
  std::ostringstream errors;
  Reporter reporter(closed, errors);
  reporter.badRecord(1);
  reporter.badRecord(2);
  reporter.registrationUnreadable();
  EXPECT_EQ(errors.str(), "Cannot write to standard output\nCannot open participants.txt\n");
}

TEST(Reporter, WritesEachBadRecordAsOneFlushedLine) {
  support::CapturedReporter captured;
  captured.reporter.badRecord(7);
  captured.reporter.badRecord(18446744073709551615u);
  EXPECT_EQ(captured.messages.str(), "Error line #: 7\nError line #: 18446744073709551615\n");
  EXPECT_EQ(captured.errors.str(), "");
}

// Takes nothing of the first write it is given, as a full non-blocking
// pipe would, and all of every later one.
class RefusesFirstWrite : public std::stringbuf {
 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize size) override {
    if (!refused) {
      refused = true;
      return 0;
    }
    return std::stringbuf::xsputn(bytes, size);
  }

 private:
  bool refused = false;
};

TEST(Reporter, LosesOnlyTheLineThatFailedAndWritesLongLinesWhole) {
  RefusesFirstWrite buffer;
  std::ostream errors(&buffer);
  std::ostringstream messages;
  Reporter reporter(messages, errors);
  const std::string longName(1500, 'n');
  reporter.letterNotWritten({"lost.txt"});
  reporter.letterNotWritten({longName, "\x01"});
  reporter.letterOverwrites("Ann.Lee.txt");
  EXPECT_EQ(buffer.str(),
            "Cannot write letter file: " + longName +
                "\\x01\n"
                "Letter file overwrites an earlier participant's letter: Ann.Lee.txt\n");
}

}  // namespace
}  // namespace conference
