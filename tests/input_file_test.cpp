/*
 * Drives platform::InputFile through the stream buffer calls for seeking, peeking and reading, and
 * checks which paths open() turns down. Each test runs in a working folder of its own, so
 * participants.txt is there only if the test makes it.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/platform.h"
#include "platform/refusal.h"
#include "support/temporary_folder.h"

namespace conference {
namespace {

namespace fs = std::filesystem;

class InputFileTest : public testing::Test {
 protected:
  const support::WorkingFolder folder;
};

TEST_F(InputFileTest, ReadsAndSeeksTheFileItOpened) {
  std::ofstream("participants.txt", std::ios::binary) << "A Ann Lee Dr\n";
  platform::InputFile file;
  ASSERT_FALSE(file.open("participants.txt"));
  // The text written above is 13 bytes with its line end, so the end lies at 13.
  EXPECT_EQ(file.pubseekoff(0, std::ios::end, std::ios::in), std::streampos(13));
  EXPECT_EQ(file.pubseekpos(2, std::ios::in), std::streampos(2));
  EXPECT_EQ(file.sgetc(), 'A');
  char bytes[16] = {};
  // From byte 2 only 11 of the 13 bytes are left, so asking for 16 gives a short count.
  EXPECT_EQ(file.sgetn(bytes, sizeof bytes), 11);
  EXPECT_EQ(std::string(bytes, 11), "Ann Lee Dr\n");
  // The read stopped at 13, and three back is 10, where "Dr\n" starts.
  EXPECT_EQ(file.pubseekoff(-3, std::ios::cur, std::ios::in), std::streampos(10));
  EXPECT_EQ(file.sgetn(bytes, sizeof bytes), 3);
  // A byte looked at and not yet read is where the file stands.
  EXPECT_EQ(file.pubseekpos(4, std::ios::in), std::streampos(4));
  EXPECT_EQ(file.sgetc(), 'n');
  EXPECT_EQ(file.pubseekoff(0, std::ios::cur, std::ios::in), std::streampos(4));
  EXPECT_EQ(file.sbumpc(), 'n');
}

// Judged as opened: only a regular file is read, and nothing waits.
TEST_F(InputFileTest, RefusesWhatIsNoRegularFile) {
  platform::InputFile file;
  EXPECT_EQ(file.open("participants.txt"), std::errc::no_such_file_or_directory);
  fs::create_directory("folder");
  EXPECT_EQ(file.open("folder"), std::errc::is_a_directory);
#ifndef _WIN32
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  // A plain open of a FIFO for reading waits for a writer, and none ever comes here.
  EXPECT_EQ(file.open("fifo"), platform::Refusal::kNotRegularFile);
  EXPECT_EQ(file.open("/dev/null"), platform::Refusal::kNotRegularFile);
#endif
}

}  // namespace
}  // namespace conference
