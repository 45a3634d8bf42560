#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "letters/letter_writer.h"
#include "platform/platform.h"
#include "report/reporter.h"
#include "support/read_file.h"
#include "support/temporary_folder.h"

namespace conference {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
TEST(InterruptGuardDeathTest, RecordsTheSignalAndEndsByItWhenTheGuardEnds) {
  const support::WorkingFolder folder;
  EXPECT_EXIT(
      {
        platform::InterruptGuard guard;
        std::raise(SIGTERM);
        std::ofstream("after the signal") << guard.interrupted();
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(support::readFile("after the signal"), "1");
}

TEST(InterruptGuardDeathTest, EndsByTheFirstSignal) {
  EXPECT_EXIT(
      {
        platform::InterruptGuard guard;
        std::raise(SIGHUP);
        std::raise(SIGINT);
        guard.endByInterruption();
      },
      testing::KilledBySignal(SIGHUP), "");
}

// Raises SIGINT where the letter is open and not yet written: the key is
// made right after the open.
std::string_view interruptingKey(std::string_view name, std::string*) {
  std::raise(SIGINT);
  return name;  // cppcheck-suppress unreachableCode
}

// Writes Bob's letter whole, then Ann's, interrupted while it is open.
void writeUntilInterrupted() {
  std::ostringstream messages;
  std::ostringstream errors;
  Reporter reporter(messages, errors);
  {
    LetterWriter first(reporter);
    first.write("Bob", "Tan", {"a whole letter"});
  }
  LetterWriter interrupted(reporter, 1, interruptingKey);
  interrupted.write("Ann", "Lee", {"first part", "second part"});
}

TEST(InterruptGuardDeathTest, RemovesOnlyTheLetterThatIsOpen) {
  const support::WorkingFolder folder;
  EXPECT_EXIT(writeUntilInterrupted(), testing::KilledBySignal(SIGINT), "");
  EXPECT_FALSE(fs::exists("Ann.Lee.txt"));
  EXPECT_EQ(support::readFile("Bob.Tan.txt"), "a whole letter");
}

TEST(InterruptGuardDeathTest, LeavesALinkAsItIs) {
  const support::WorkingFolder folder;
  std::ofstream("target.txt") << "kept";
  fs::create_symlink("target.txt", "Ann.Lee.txt");
  EXPECT_EXIT(writeUntilInterrupted(), testing::KilledBySignal(SIGINT), "");
  EXPECT_TRUE(fs::is_symlink("Ann.Lee.txt"));
  EXPECT_TRUE(fs::exists("target.txt"));
}

TEST(InterruptGuardDeathTest, InterruptionBeforeALetterOpensNothing) {
  const support::WorkingFolder folder;
  std::ofstream("Ann.Lee.txt") << "an earlier run's letter";
  EXPECT_EXIT(
      {
        std::ostringstream messages;
        std::ostringstream errors;
        Reporter reporter(messages, errors);
        LetterWriter writer(reporter);
        std::raise(SIGINT);
        writer.write("Ann", "Lee", {"new text"});
      },
      testing::KilledBySignal(SIGINT), "");
  EXPECT_EQ(support::readFile("Ann.Lee.txt"), "an earlier run's letter");
}
#endif

}  // namespace
}  // namespace conference
