#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/platform.h"
#include "platform/refusal.h"
#include "support/failing_allocations.h"
#include "support/read_file.h"
#include "support/temporary_folder.h"

namespace conference {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public testing::Test {
 protected:
  const support::WorkingFolder folder;
};

using OutputFileDeathTest = OutputFileTest;

TEST_F(OutputFileTest, EmptiesTheFileAndWritesTextWithThePlatformsLineEnds) {
  std::ofstream("Ann.Lee.txt") << std::string(5000, 'x');
  platform::OutputFile file;
  ASSERT_FALSE(file.open("Ann.Lee.txt"));
  // Longer than one piece of the Windows conversion, and ending in LF.
  const std::string lines = "one\n" + std::string(3000, 'y') + "\n\n";
  EXPECT_FALSE(file.write(lines));
  EXPECT_FALSE(file.write("two"));
  EXPECT_FALSE(file.close());
  EXPECT_FALSE(file.isOpen());
  std::string expected = lines + "two";
#ifdef _WIN32
  for (std::size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; at += 2) {
    expected.insert(at, 1, '\r');
  }
#endif
  EXPECT_EQ(support::readFile("Ann.Lee.txt"), expected);
}

TEST_F(OutputFileTest, RefusesADirectory) {
  fs::create_directory("Ann.Lee.txt");
  platform::OutputFile file;
  EXPECT_EQ(file.open("Ann.Lee.txt"), std::errc::is_a_directory);
  EXPECT_FALSE(file.isOpen());
  EXPECT_TRUE(fs::is_directory("Ann.Lee.txt"));
}

// On POSIX the system's error; Windows' read-only attribute is said as
// such, also where the system would let the write through (Wine as root).
TEST_F(OutputFileDeathTest, RefusesAReadOnlyFile) {
  std::ofstream("Ann.Lee.txt") << "kept";
  fs::permissions("Ann.Lee.txt", fs::perms::owner_read);
  platform::OutputFile file;
#ifndef _WIN32
  if (geteuid() == 0) {
    // Root may write any file: the open is made as an ordinary user.
    EXPECT_EXIT(
        {
          if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
          _exit(file.open("Ann.Lee.txt") == std::errc::permission_denied ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  } else {
    EXPECT_EQ(file.open("Ann.Lee.txt"), std::errc::permission_denied);
  }
#else
  EXPECT_EQ(file.open("Ann.Lee.txt"), platform::Refusal::kReadOnly);
#endif
  EXPECT_FALSE(file.isOpen());
  fs::permissions("Ann.Lee.txt", fs::perms::owner_all);
  EXPECT_EQ(support::readFile("Ann.Lee.txt"), "kept");
}

#ifdef _WIN32
// As when the letter is open in a program that shares it for reading only.
TEST_F(OutputFileTest, GivesTheSystemsErrorForAFileOpenElsewhere) {
  const HANDLE held = CreateFileW(L"Ann.Lee.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  platform::OutputFile file;
  EXPECT_EQ(file.open("Ann.Lee.txt"), std::errc::permission_denied);
  EXPECT_FALSE(file.isOpen());
  CloseHandle(held);
}
#else
// A folder that is gone while it is the current one: Windows keeps such a
// folder, and no letter name can name another.
TEST_F(OutputFileTest, GivesTheSystemsErrorForAMissingFolder) {
  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove("../gone");
  platform::OutputFile file;
  EXPECT_EQ(file.open("Ann.Lee.txt"), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(file.isOpen());
  fs::current_path("/");
}
#endif

TEST_F(OutputFileTest, DiscardRemovesTheFileItOpened) {
  platform::OutputFile file;
  ASSERT_FALSE(file.open("Ann.Lee.txt"));
  ASSERT_FALSE(file.write("half"));
  EXPECT_TRUE(file.discard());
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(fs::exists("Ann.Lee.txt"));
}

// Another program saved its own file under the name, by renaming it there,
// while the letter was open: that file is not the letter's to remove.
TEST_F(OutputFileTest, DiscardKeepsAFileSavedUnderTheNameSince) {
  platform::OutputFile file;
  ASSERT_FALSE(file.open("Ann.Lee.txt"));
  ASSERT_FALSE(file.write("half"));
  std::ofstream("other.txt") << "someone's data";
#ifdef _WIN32
  // Windows renames onto a file only when it is not open.
  GTEST_SKIP() << "Windows cannot replace an open file";
#endif
  fs::rename("other.txt", "Ann.Lee.txt");
  EXPECT_TRUE(file.discard()) << "nothing of the letter is left under the name";
  EXPECT_EQ(support::readFile("Ann.Lee.txt"), "someone's data");
}

#ifndef _WIN32
// A device named like a letter is never opened; one put under the name of
// an open letter, failing as /dev/full does, is never removed.
TEST_F(OutputFileTest, DiscardKeepsADevice) {
  if (mknod("Bob.Tan.txt", S_IFCHR | 0666, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "cannot make a device here: " << std::strerror(errno);
  }
  platform::OutputFile device;
  EXPECT_EQ(device.open("Bob.Tan.txt"), platform::Refusal::kNotRegularFile);
  EXPECT_FALSE(device.isOpen());
  platform::OutputFile file;
  ASSERT_FALSE(file.open("Ann.Lee.txt"));
  ASSERT_EQ(unlink("Ann.Lee.txt"), 0);
  ASSERT_EQ(mknod("Ann.Lee.txt", S_IFCHR | 0666, makedev(1, 7)), 0);
  file.discard();
  struct stat status {};
  for (const char* name : {"Ann.Lee.txt", "Bob.Tan.txt"}) {
    ASSERT_EQ(lstat(name, &status), 0) << name;
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << name;
  }
}
#endif

// Windows converts the name to open it: without the memory for that, the
// open fails as any open that fails does, and throws nothing, so that the
// letter is undone as one that could not be opened.
TEST_F(OutputFileTest, OpenWithoutMemoryFailsWithoutThrowing) {
  platform::OutputFile file;
  std::error_code error;
  {
    const support::FailingAllocations failing;
    error = file.open("Ann.Lee.txt");
  }
#ifdef _WIN32
  EXPECT_EQ(error, std::errc::not_enough_memory);
  EXPECT_FALSE(file.isOpen());
  EXPECT_FALSE(fs::exists("Ann.Lee.txt"));
#else
  // POSIX opens the name's own bytes.
  EXPECT_FALSE(error);
  EXPECT_TRUE(file.isOpen());
#endif
}

TEST_F(OutputFileTest, NeverOpensARefusedName) {
  platform::OutputFile file;
  EXPECT_EQ(file.open("a/b.txt"), platform::Refusal::kSlash);
#ifdef _WIN32
  EXPECT_EQ(file.open("NUL.Lee.txt"), platform::Refusal::kDeviceName);
#else
  EXPECT_FALSE(file.open("NUL.Lee.txt"));
  EXPECT_FALSE(file.close());
#endif
  EXPECT_FALSE(file.isOpen());
}

}  // namespace
}  // namespace conference
