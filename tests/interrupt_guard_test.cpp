#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "participants/platform.h"
#include "support/working_folder.h"

namespace conference {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
// The user's signal removes the letter being written, then ends the
// program as that signal would have.
void interruptWhileWriting(const char* name, int signal) {
  platform::InterruptGuard guard;
  std::ofstream(name) << "half a letter";
  guard.beginLetter(name);
  std::raise(signal);
}

TEST(InterruptGuardDeathTest, RemovesTheLetterBeingWrittenAndEndsBySignal) {
  const support::WorkingFolder folder;
  EXPECT_EXIT(interruptWhileWriting("Ann.Lee.txt", SIGINT), testing::KilledBySignal(SIGINT), "");
  EXPECT_FALSE(fs::exists("Ann.Lee.txt"));
  EXPECT_EXIT(interruptWhileWriting("Bob.Tan.txt", SIGTERM), testing::KilledBySignal(SIGTERM), "");
  EXPECT_FALSE(fs::exists("Bob.Tan.txt"));
}

TEST(InterruptGuardDeathTest, LeavesALinkAndAClosedLetter) {
  const support::WorkingFolder folder;
  std::ofstream("target.txt") << "kept";
  fs::create_symlink("target.txt", "Ann.Lee.txt");
  EXPECT_EXIT(interruptWhileWriting("Ann.Lee.txt", SIGHUP), testing::KilledBySignal(SIGHUP), "");
  EXPECT_TRUE(fs::is_symlink("Ann.Lee.txt"));
  EXPECT_EXIT(
      {
        platform::InterruptGuard guard;
        std::ofstream("Bob.Tan.txt") << "a whole letter";
        guard.beginLetter("Bob.Tan.txt");
        guard.endLetter();
        std::raise(SIGINT);
      },
      testing::KilledBySignal(SIGINT), "");
  EXPECT_TRUE(fs::exists("Bob.Tan.txt"));
}
#endif

TEST(InterruptGuard, IsQuietWithoutAnInterruption) {
  platform::InterruptGuard guard;
  guard.beginLetter("Ann.Lee.txt");
  guard.endLetter();
  EXPECT_FALSE(guard.interrupted());
}

}  // namespace
}  // namespace conference
