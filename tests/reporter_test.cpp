#include "report/reporter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/refusal.h"
#include "report/shown_text.h"
#include "support/captured_reporter.h"
#include "support/named_case.h"

namespace conference {
namespace {

// Both forms of that rule, whichever platform runs the test.
TEST(ShownText, LoneHighBytesAreEscapedUnlessTheyAreCodePageText) {
  for (const bool codePages : {false, true}) {
    const ShownPiece piece = shownPieceAt("\x93x", 0, codePages);
    EXPECT_EQ(piece.size, 1u);
    EXPECT_EQ(piece.escaped, !codePages);
    EXPECT_TRUE(shownPieceAt("\xC2\x9B", 0, codePages).escaped);
    EXPECT_FALSE(shownPieceAt("\xE2\x80\x94", 0, codePages).escaped);
    std::size_t room = 6;
    EXPECT_EQ(startThatFits("a\x93\x81\x40", &room, codePages), codePages ? 4u : 2u);
    EXPECT_EQ(room, codePages ? 2u : 1u);
  }
}

TEST(Reporter, ShowsControlBytesOfNamesInHex) {
  for (const bool codePageNames : {false, true}) {
    support::CapturedReporter captured({false, codePageNames});
    captured.reporter.letterNotWritten({std::string_view("a\0b\x1F\x7F\x81/\xC3\xA9.txt", 13)},
                                       platform::Refusal::kSlash);
    captured.reporter.letterNotWritten({std::string_view("c\0", 2), ".", "\x7F", ".txt"},
                                       std::make_error_code(std::errc::not_enough_memory));
    captured.reporter.letterOverwrites("a\x7F.b.txt");
    captured.reporter.letterMayBeIncomplete("\x01.b.txt",
                                            std::make_error_code(std::errc::io_error));
    EXPECT_EQ(captured.errors.str(),
              std::string("Cannot write letter file: a\\x00b\\x1F\\x7F") +
                  (codePageNames ? "\x81" : "\\x81") +
                  "/\xC3\xA9.txt: the name holds \"/\", "
                  "which would put the letter in another folder\n"
                  "Cannot write letter file: c\\x00.\\x7F.txt: " +
                  std::make_error_code(std::errc::not_enough_memory).message() +
                  "\n"
                  "Letter file overwrites an earlier participant's letter: a\\x7F.b.txt\n"
                  "Cannot write letter file: \\x01.b.txt: " +
                  std::make_error_code(std::errc::io_error).message() +
                  "; the file is kept and may be incomplete\n")
        << (codePageNames ? "code page names" : "UTF-8 names");
  }
}

// A byte 0x80 to 0x9F outside UTF-8 is escaped, but where names are code
// page text (Windows) it is a character of the code page, or the first byte
// of one, on the console.
struct ShownCase : support::NamedCase {
  std::vector<std::string> pieces;
  std::string shown;
  std::string shownAsCodePage = shown;  // where names are code page text
};

class ShownNames : public testing::TestWithParam<ShownCase> {};

// What a terminal obeys or reorders a line by is escaped, the rest of a
// character kept; a name longer than any letter's shows by its start.
TEST_P(ShownNames, AreEscapedAndCutAsAPersonCanReadThem) {
  const std::vector<std::string>& p = GetParam().pieces;
  const std::string prefix = p.size() == 1 ? "Letter file overwrites an earlier participant's "
                                             "letter: "
                                           : "Cannot write letter file: ";
  const std::string suffix = p.size() == 1 ? "\n" : ": Windows reserves the name for a device\n";
  for (const bool codePageNames : {false, true}) {
    support::CapturedReporter captured({false, codePageNames});
    if (p.size() == 1) {
      captured.reporter.letterOverwrites(p[0]);
    } else {
      captured.reporter.letterNotWritten({p.at(0), p.at(1), p.at(2), p.at(3)},
                                         platform::Refusal::kDeviceName);
    }
    std::string expected = prefix;
    expected += codePageNames ? GetParam().shownAsCodePage : GetParam().shown;
    expected += suffix;
    EXPECT_EQ(captured.errors.str(), expected)
        << (codePageNames ? "code page names" : "UTF-8 names");
  }
}

std::string times(std::size_t count, const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < count; ++i) result += text;
  return result;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownNames,
    testing::Values(
        ShownCase{"Csi",
                  {"Ann\xC2\x9B"
                   "2J.Lee.txt"},
                  "Ann\\xC2\\x9B2J.Lee.txt"},
        ShownCase{"FirstAndLastC1", {"\xC2\x80.\xC2\x9F.txt"}, "\\xC2\\x80.\\xC2\\x9F.txt"},
        ShownCase{"LoneHighControlBytes",
                  {"\x93"
                   "Ann\x80\x9F.txt"},
                  "\\x93Ann\\x80\\x9F.txt",
                  "\x93"
                  "Ann\x80\x9F.txt"},
        ShownCase{"TruncatedSequence", {"a\xE2\x80.txt"}, "a\xE2\\x80.txt", "a\xE2\x80.txt"},
        ShownCase{"OtherHighBytesAreKept",
                  {"\xA0\xFF\xC2\xA0\xC3\xA9.txt"},
                  "\xA0\xFF\xC2\xA0\xC3\xA9.txt"},
        // An em dash holds 0x80 and 0x94, but as a character.
        ShownCase{"CharactersHoldingHighBytes",
                  {"a\xE2\x80\x94\xF0\x9F\x98\x80.txt"},
                  "a\xE2\x80\x94\xF0\x9F\x98\x80.txt"},
        ShownCase{"Reordering",
                  {"\xE2\x80\xAA\xE2\x80\xAE.\xE2\x81\xA6\xE2\x81\xA9.txt"},
                  "\\xE2\\x80\\xAA\\xE2\\x80\\xAE.\\xE2\\x81\\xA6\\xE2\\x81\\xA9.txt"},
        ShownCase{"NeighboursOfReordering",
                  {"\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
                  "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
        ShownCase{"LongestShownWhole", {std::string(765, 'x')}, std::string(765, 'x')},
        ShownCase{
            "OnePastIsCut", {std::string(766, 'x')}, std::string(255, 'x') + "... (766 bytes)"},
        ShownCase{"CutBetweenCharacters",
                  {std::string(254, 'x') + times(300, "\xC3\xA9")},
                  std::string(254, 'x') + "... (854 bytes)"},
        ShownCase{
            "CutEscapedStart", {std::string(800, '\0')}, times(63, "\\x00") + "... (800 bytes)"},
        ShownCase{"CutAcrossPieces",
                  {std::string(250, 'x'), ".", std::string(600, 'y'), ".txt"},
                  std::string(250, 'x') + "." + std::string(4, 'y') + "... (855 bytes)"},
        ShownCase{"WholeAcrossPieces",
                  {std::string(380, 'x'), ".", std::string(380, 'y'), ".txt"},
                  std::string(380, 'x') + "." + std::string(380, 'y') + ".txt"}),
    support::caseName);

// Each of the folder and the look-alike may be missing: the system could
// not give the one, the folder held no other.
TEST(Reporter, NamesTheFolderAndTheLookAlikeAfterTheReasonEscapedAsNamesAre) {
  support::CapturedReporter captured;
  const std::error_code missing = std::make_error_code(std::errc::no_such_file_or_directory);
  const std::string folder = "/home/ann/conf\x1B[2J";
  captured.reporter.registrationUnreadable(missing, folder, "participants.txt.a\x1B\x7F");
  captured.reporter.registrationUnreadable(missing, folder);
  captured.reporter.registrationUnreadable(missing, {}, "participants.txt.a\x1B\x7F");
  captured.reporter.registrationUnreadable(missing);
  const std::string start = "Cannot open participants.txt: " + missing.message();
  EXPECT_EQ(captured.errors.str(),
            start + " (in /home/ann/conf\\x1B[2J, which holds participants.txt.a\\x1B\\x7F)\n" +
                start + " (in /home/ann/conf\\x1B[2J)\n" + start +
                " (the folder holds participants.txt.a\\x1B\\x7F)\n" + start + "\n");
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
  // Shown whole, and longer than a line that goes out in one write.
  const std::string longName(700, 'n');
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
    reporter.letterNotWritten({std::string(700, 'n')}, platform::Refusal::kDeviceName);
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
  Reporter reporter(output, errors, {true, false});
  reporter.letterNotWritten({std::string(700, 'n')}, platform::Refusal::kDeviceName);
  reporter.badRecord(5);
  const std::string written = buffer.str();
  EXPECT_EQ(written.substr(written.find('\n')), "\nError line #: 5\n");
}

}  // namespace
}  // namespace conference
