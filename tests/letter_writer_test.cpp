#include "letters/letter_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>

#include "participants/academic.h"
#include "platform/platform.h"
#include "report/reporter.h"
#include "support/captured_reporter.h"
#include "support/named_case.h"
#include "support/read_file.h"
#include "support/temporary_folder.h"

namespace conference {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* kLineEnd = "\r\n";
// The system's text, as Wine gives it.
constexpr const char* kTooLongReason = "File name is too long.";
#else
constexpr const char* kTooLongReason = "File name too long";
constexpr const char* kLineEnd = "\n";
#endif
constexpr const char* kDirectoryReason = "Is a directory";

class LetterWriterTest : public testing::Test {
 protected:
  const support::WorkingFolder folder;
  // Has to be declared before the three references below, which are bound to its members in order
  // of declaration.
  support::CapturedReporter captured;
  Reporter& reporter = captured.reporter;
  std::ostringstream& messages = captured.messages;
  std::ostringstream& errors = captured.errors;
};

TEST_F(LetterWriterTest, WritesEveryPartAndReportsNothing) {
  LetterWriter writer(reporter);
  // A letter is its parts end to end with nothing between them: compose() joins its three pieces
  // into "To: Ann\n", and "end\n" follows directly.
  writer.write("Ann", "Lee", {writer.compose("To: ", "Ann", "\n"), "end\n"});
  EXPECT_EQ(support::readFile("Ann.Lee.txt"), std::string("To: Ann") + kLineEnd + "end" + kLineEnd);
  EXPECT_EQ(errors.str(), "");
}

TEST_F(LetterWriterTest, ReportsEachFailedLetterByItsOwnName) {
  // The folder makes the system refuse Cy's letter at the open, while the first and last letters
  // are refused for their names. Bob's, between them, shows that a failure does not stop the
  // letters after it.
  fs::create_directory("Cy.Do.txt");
  {
    LetterWriter writer(reporter);
    writer.write("A/n", "Lee", {"refused"});
    writer.write("Bob", "Tan", {"written"});
    writer.write("Cy", "Do", {"a folder of that name"});
    writer.write(std::string("t\x01", 2), "x", {"control byte"});
  }
  EXPECT_EQ(errors.str(),
            "Cannot write letter file: A/n.Lee.txt: the name holds \"/\", which would put the "
            "letter in another folder\n"
            "Cannot write letter file: Cy.Do.txt: " +
                std::string(kDirectoryReason) +
                "\n"
                "Cannot write letter file: t\\x01.x.txt: the name holds a control character\n");
  EXPECT_EQ(support::readFile("Bob.Tan.txt"), "written");
  EXPECT_TRUE(fs::is_directory("Cy.Do.txt"));
  EXPECT_EQ(messages.str(), "");
}

#ifndef _WIN32
TEST_F(LetterWriterTest, ReportsALinkUnderTheNameAndLeavesItAlone) {
  // If the link were followed, the open would work and the write would fail for lack of space,
  // giving another reason than the one expected.
  fs::create_symlink("/dev/full", "Bob.Tan.txt");
  {
    LetterWriter writer(reporter);
    writer.write("Bob", "Tan", {"first part", "second part"});
  }
  EXPECT_EQ(errors.str(), "Cannot write letter file: Bob.Tan.txt: the name is a symbolic link\n");
  EXPECT_TRUE(fs::is_symlink("Bob.Tan.txt"));
}
#endif

// The first value of each case goes to the NamedCase base, and the others follow in the order
// below.
struct LongNameCase : support::NamedCase {
  std::size_t firstSize;  // 'a' bytes, past the longest name that leaves room for ".Lee.txt"
  std::string inFirst;    // put in the middle of the first name
  std::string reason;     // empty for a letter that is written
};

class LetterWriterLongNames : public LetterWriterTest,
                              public testing::WithParamInterface<LongNameCase> {};

// Up to the folder's limit a letter is written; past it, refused by the
// first refused byte if any, else as too long, and shown by its start.
TEST_P(LetterWriterLongNames, AreRefusedPastTheFolderLimitByTheFirstReason) {
  const LongNameCase& c = GetParam();
  const std::size_t longest = platform::longestFileName();
  // From 16 up the subtraction below cannot wrap round, and the first name has at least 8 bytes,
  // so the two bytes at most that are put in its middle fit.
  ASSERT_GE(longest, 16u);
  // ".Lee.txt" takes 8 bytes. With a limit of 255, AtTheLimit gets 247 letters and a name of
  // exactly 255 bytes, and OnePast gets a name of 256.
  std::string first(longest - 8 + c.firstSize, 'a');
  // Replaces as many bytes as it puts in, so the length worked out above still holds.
  first.replace(first.size() / 2, c.inFirst.size(), c.inFirst);
  {
    // When refusesBeforeComposing() answers true, write() is never called, so the single line
    // expected below must have been reported by that check.
    LetterWriter writer(reporter);
    // As a participant asks, before composing anything.
    if (!writer.refusesBeforeComposing(first, "Lee")) writer.write(first, "Lee", {"text"});
  }
  const std::string name = first + ".Lee.txt";
  if (c.reason.empty()) {
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(support::readFile(name), "text");
    return;
  }
  EXPECT_TRUE(fs::is_empty(".")) << "a letter was written";
  // A name of up to 765 bytes is shown whole, a longer one by its first 255 bytes and its size.
  // The bytes put in the middle of a far longer name lie well past those 255, so the start is all
  // 'a'. With a limit of 255, the FarPast name is 247 + 1048576 + 8 = 1048831 bytes.
  const std::string shown = name.size() <= 765 ? name
                                               : std::string(255, 'a') + "... (" +
                                                     std::to_string(name.size()) + " bytes)";
  EXPECT_EQ(errors.str(), "Cannot write letter file: " + shown + ": " + c.reason + "\n");
}

// Where a case holds two refused bytes, the reason expected is that of the earlier one: the NUL,
// the slash or the C1 control. The NUL case gives its size because a plain literal would end at
// the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, LetterWriterLongNames,
    testing::Values(LongNameCase{"AtTheLimit", 0, "", ""},
                    LongNameCase{"OnePast", 1, "", kTooLongReason},
                    LongNameCase{"FarPast", 1 << 20, "", kTooLongReason},
                    LongNameCase{"FarPastWithANul", 1 << 20, std::string("\0/", 2),
                                 "the name holds a NUL byte"},
                    LongNameCase{"FarPastWithASlash", 1 << 20, "/\x01",
                                 "the name holds \"/\", which would put the letter in another "
                                 "folder"},
                    LongNameCase{"FarPastWithAC1Control", 1 << 20, "\xC2\x9B/",
                                 "the name holds a control character"}),
    support::caseName);

// The participant's own path: its letter refused before its names are
// copied, and said once.
TEST_F(LetterWriterTest, ParticipantWithANamePastTheLimitGetsOneRefusal) {
  Academic academic;
  academic.setFirstName(std::string(std::size_t{1} << 20, 'x'));
  academic.setLastName("Lee");
  {
    LetterWriter writer(reporter);
    // Declared after the writer, so it ends first and the participant is never left with a writer
    // that is gone.
    const Participant::LetterWriterScope scope(academic, writer);
    academic.writeLetter();
  }
  // The size shown is that of the whole file name: 1048576 + 8 = 1048584 bytes.
  EXPECT_EQ(errors.str(), "Cannot write letter file: " + std::string(255, 'x') + "... (" +
                              std::to_string((std::size_t{1} << 20) + 8) +
                              " bytes): " + kTooLongReason + "\n");
}

struct SharedFileCase : support::NamedCase {
  const char* first;  // the first names of two letters to Lee, in order
  const char* second;
};

class LetterWriterSharedFile : public LetterWriterTest,
                               public testing::WithParamInterface<SharedFileCase> {};

// Against the file system itself, whichever it is: the later letter is said
// to overwrite the earlier one exactly when both went to one file.
TEST_P(LetterWriterSharedFile, SaysSoExactlyWhenTheFileSystemTakesBothNamesAsOne) {
  const SharedFileCase& c = GetParam();
  {
    LetterWriter writer(reporter);
    writer.write(c.first, "Lee", {"first"});
    writer.write(c.second, "Lee", {"second"});
  }
  const std::string first = std::string(c.first) + ".Lee.txt";
  const std::string second = std::string(c.second) + ".Lee.txt";
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    files.insert(entry.path().filename().u8string());
  }
  if (files.size() == 1) {
    EXPECT_EQ(errors.str(),
              "Letter file overwrites an earlier participant's letter: " + second + "\n");
    // The file keeps the name it was created with.
    EXPECT_EQ(files, std::set<std::string>{first});
  } else {
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(files, (std::set<std::string>{first, second}));
    EXPECT_EQ(support::readFile(fs::u8path(first)), "first");
  }
  EXPECT_EQ(support::readFile(fs::u8path(second)), "second");
}

INSTANTIATE_TEST_SUITE_P(Cases, LetterWriterSharedFile,
                         testing::Values(SharedFileCase{"AsciiCase", "ann", "ANN"},
                                         SharedFileCase{"LatinCase", "\xC3\xA9", "\xC3\x89"},
                                         SharedFileCase{"GreekCase", "\xCE\xB1", "\xCE\x91"},
                                         SharedFileCase{"CyrillicCase", "\xD0\xB4", "\xD0\x94"},
                                         SharedFileCase{"SharpSAndSs", "Stra\xC3\x9F", "STRASS"},
                                         SharedFileCase{"SupplementaryCase", "\xF0\x90\x90\xA8",
                                                        "\xF0\x90\x90\x80"},
                                         SharedFileCase{"CaseBesideSupplementary",
                                                        "a\xF0\x90\x90\xA8", "A\xF0\x90\x90\xA8"}),
                         support::caseName);

// The file's identity decides, not its name: a letter's file renamed to a
// later letter's name is still this run's; one put in its place is not.
// Identities are recorded from the first file found under a letter's name,
// an earlier run's letter here.
TEST_F(LetterWriterTest, SaysAnOverwriteOfThisRunsFileWhateverItsNameNow) {
  std::ofstream("Old.One.txt") << "an earlier run's letter";
  {
    LetterWriter writer(reporter);
    writer.write("Old", "One", {"Old"});
    writer.write("Ann", "Lee", {"Ann"});
    fs::rename("Ann.Lee.txt", "Bob.Tan.txt");
    writer.write("Bob", "Tan", {"Bob"});
    writer.write("Cy", "Do", {"Cy"});
    // Made before the letter's file goes, so that it cannot take its number.
    std::ofstream("new.txt") << "someone's file";
    fs::rename("new.txt", "Cy.Do.txt");
    writer.write("Cy", "Do", {"Cy again"});
  }
  EXPECT_EQ(errors.str(), "Letter file overwrites an earlier participant's letter: Bob.Tan.txt\n");
  EXPECT_EQ(support::readFile("Bob.Tan.txt"), "Bob");
  EXPECT_EQ(support::readFile("Cy.Do.txt"), "Cy again");
}

TEST_F(LetterWriterTest, ParticipantWritesThroughTheWriterItIsGiven) {
  Academic academic;
  academic.setFirstName("Ann");
  academic.setLastName("Lee");
  // No scope has been set up yet, so this call must do nothing, without failing.
  academic.writeLetter();
  EXPECT_FALSE(fs::exists("Ann.Lee.txt")) << "a letter without a writer";
  LetterWriter writer(reporter);
  {
    const Participant::LetterWriterScope scope(academic, writer);
    academic.writeLetter();
  }
  // Eleven bytes reach from "To:" and its two spaces into the last name, enough to show that both
  // names were written.
  EXPECT_EQ(support::readFile("Ann.Lee.txt").substr(0, 11), "To:  Ann Le");
  // Clears the way for the last check. The writer is still alive then, so only the end of the
  // scope can keep a new letter from appearing.
  fs::remove("Ann.Lee.txt");
  academic.writeLetter();
  EXPECT_FALSE(fs::exists("Ann.Lee.txt")) << "a letter after the scope ended";
}

}  // namespace
}  // namespace conference
