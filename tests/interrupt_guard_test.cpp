/*
 * Raises signals in the child processes of death tests, then has the parent check which signal
 * ended the child and which files it left in the working folder. The tests cover
 * platform::InterruptGuard by itself and LetterWriter interrupted before or during a letter. The
 * one test that is no death test raises nothing and only compares signal handlers.
 */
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
  // The guard lets raise() return, so the line after it runs and writes true as "1". The temporary
  // stream closes at the end of its own statement, before the guard's destructor ends the process.
  EXPECT_EQ(support::readFile("after the signal"), "1");
}

TEST(InterruptGuardDeathTest, EndsByTheFirstSignal) {
  // Here the process ends in endByInterruption(), not in the destructor, and by SIGHUP although
  // SIGINT came later.
  EXPECT_EXIT(
      {
        platform::InterruptGuard guard;
        std::raise(SIGHUP);
        std::raise(SIGINT);
        guard.endByInterruption();
      },
      testing::KilledBySignal(SIGHUP), "");
}

// Raises SIGINT at the first line it is given: the notice that a letter
// overwrites an earlier one, said while that letter is open and not yet
// written.
class InterruptingStream : public std::stringbuf {
 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize size) override {
    std::raise(SIGINT);
    // The bytes are still taken, so the stream does not go bad and the writer carries on as after
    // any other notice.
    return std::stringbuf::xsputn(bytes, size);
  }
};

// Writes Bob's letter whole, then Ann's twice, interrupted while the second
// is open.
void writeUntilInterrupted() {
  std::ostringstream messages;
  InterruptingStream interrupting;
  std::ostream errors(&interrupting);
  Reporter reporter(messages, errors);
  LetterWriter writer(reporter);
  writer.write("Bob", "Tan", {"a whole letter"});
  writer.write("Ann", "Lee", {"the first letter"});
  // Only this repeated name brings a notice. The two letters before it must put nothing in errors,
  // or SIGINT would come too early.
  writer.write("Ann", "Lee", {"first part", "second part"});
}

TEST(InterruptGuardDeathTest, RemovesOnlyTheLetterThatIsOpen) {
  const support::WorkingFolder folder;
  EXPECT_EXIT(writeUntilInterrupted(), testing::KilledBySignal(SIGINT), "");
  // Ann's second letter took over the file of her first, so removing it leaves neither.
  EXPECT_FALSE(fs::exists("Ann.Lee.txt"));
  EXPECT_EQ(support::readFile("Bob.Tan.txt"), "a whole letter");
}

TEST(InterruptGuardDeathTest, LeavesALinkAsItIs) {
  const support::WorkingFolder folder;
  std::ofstream("target.txt") << "kept";
  fs::create_symlink("target.txt", "Ann.Lee.txt");
  // Ann's name is a link here, so the line that raises SIGINT is the refusal of her letter, not
  // the notice of an overwrite.
  EXPECT_EXIT(writeUntilInterrupted(), testing::KilledBySignal(SIGINT), "");
  EXPECT_TRUE(fs::is_symlink("Ann.Lee.txt"));
  EXPECT_TRUE(fs::exists("target.txt"));
}

// A handler that the caller had (a test runner's, a host program's) is in
// place again once the guard ends.
void previousHandler(int) {}

TEST(InterruptGuard, PutsBackTheHandlersItReplaced) {
  struct sigaction own {};
  own.sa_handler = previousHandler;
  sigemptyset(&own.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGHUP, &own, &before), 0);
  { const platform::InterruptGuard guard; }
  struct sigaction after {};
  // One call does two things: it reads the handler the guard left, and puts back the one from
  // before the test, so that later tests are not affected.
  sigaction(SIGHUP, &before, &after);
  EXPECT_EQ(after.sa_handler, previousHandler);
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
  // Opening a letter empties the file of that name, so the old text would be lost if write() had
  // got as far as the open.
  EXPECT_EQ(support::readFile("Ann.Lee.txt"), "an earlier run's letter");
}
#endif

}  // namespace
}  // namespace conference
