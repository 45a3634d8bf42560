#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/platform.h"

namespace conference {
namespace {

#ifndef _WIN32
// In a child of its own: out and err stand in for standard output and
// error, and the exit status is 1 when they are said to be one file.
[[noreturn]] void exitWithTheVerdictOn(int out, int err) {
  if (dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(2);
  _exit(platform::standardOutputIsStandardError() ? 1 : 0);
}

TEST(StandardStreamsDeathTest, OneDescriptorOnBothIsOneFile) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_EXIT(exitWithTheVerdictOn(ends[1], ends[1]), testing::ExitedWithCode(1), "");
  close(ends[0]);
  close(ends[1]);
}

// Two pipes are on one file system, so only their identity tells them
// apart.
TEST(StandardStreamsDeathTest, TwoPipesAreTwoFiles) {
  int first[2];
  int second[2];
  ASSERT_EQ(pipe(first), 0);
  ASSERT_EQ(pipe(second), 0);
  EXPECT_EXIT(exitWithTheVerdictOn(first[1], second[1]), testing::ExitedWithCode(0), "");
  for (const int end : {first[0], first[1], second[0], second[1]}) close(end);
}
#endif

}  // namespace
}  // namespace conference
