#include "letters/letter_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "participants/academic.h"
#include "report/reporter.h"
#include "support/captured_reporter.h"
#include "support/read_file.h"
#include "support/temporary_folder.h"

namespace conference {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* kLineEnd = "\r\n";
// The system's text, as Wine gives it.
constexpr const char* kDirectoryReason = "Access denied.";
#else
constexpr const char* kLineEnd = "\n";
constexpr const char* kDirectoryReason = "Is a directory";
#endif

class LetterWriterTest : public testing::Test {
 protected:
  const support::WorkingFolder folder;
  support::CapturedReporter captured;
  Reporter& reporter = captured.reporter;
  std::ostringstream& messages = captured.messages;
  std::ostringstream& errors = captured.errors;
};

TEST_F(LetterWriterTest, WritesEveryPartAndReportsNothing) {
  LetterWriter writer(reporter);
  writer.write("Ann", "Lee", {writer.compose("To: ", "Ann", "\n"), "end\n"});
  EXPECT_EQ(support::readFile("Ann.Lee.txt"), std::string("To: Ann") + kLineEnd + "end" + kLineEnd);
  EXPECT_EQ(errors.str(), "");
}

TEST_F(LetterWriterTest, ReportsEachFailedLetterByItsOwnName) {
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
TEST_F(LetterWriterTest, ReportsAFailedWriteAndLeavesTheLinkAlone) {
  fs::create_symlink("/dev/full", "Bob.Tan.txt");
  {
    LetterWriter writer(reporter);
    writer.write("Bob", "Tan", {"first part", "second part"});
  }
  EXPECT_EQ(errors.str(), "Cannot write letter file: Bob.Tan.txt: No space left on device\n");
  EXPECT_TRUE(fs::is_symlink("Bob.Tan.txt"));
}
#endif

TEST_F(LetterWriterTest, ParticipantWritesThroughTheWriterItIsGiven) {
  Academic academic;
  academic.setFirstName("Ann");
  academic.setLastName("Lee");
  academic.writeLetter();
  EXPECT_FALSE(fs::exists("Ann.Lee.txt")) << "a letter without a writer";
  LetterWriter writer(reporter);
  {
    const Participant::LetterWriterScope scope(academic, writer);
    academic.writeLetter();
  }
  EXPECT_EQ(support::readFile("Ann.Lee.txt").substr(0, 11), "To:  Ann Le");
  fs::remove("Ann.Lee.txt");
  academic.writeLetter();
  EXPECT_FALSE(fs::exists("Ann.Lee.txt")) << "a letter after the scope ended";
}

}  // namespace
}  // namespace conference
