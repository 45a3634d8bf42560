#include "letters/letter_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/read_file.h"
#include "support/temporary_folder.h"

namespace conference {
namespace {

namespace fs = std::filesystem;

TEST(LetterFile, WritesTheWholeLetterAndOwnsItsName) {
  const support::WorkingFolder folder;
  char firstBuffer[64];
  char secondBuffer[64];
  std::filebuf firstFile;
  std::filebuf secondFile;
  LetterFile first("Ann", "Lee", firstFile);
  ASSERT_TRUE(first.open(firstBuffer, sizeof firstBuffer));
  // A second letter open at once must not disturb the first one's name.
  LetterFile second("Bob", "Tan", secondFile);
  ASSERT_TRUE(second.open(secondBuffer, sizeof secondBuffer));
  EXPECT_TRUE(first.write("one\n"));
  EXPECT_TRUE(second.write("two\n"));
  EXPECT_TRUE(first.write(std::string(200, 'x')));
  EXPECT_TRUE(first.close());
  EXPECT_TRUE(second.close());
  EXPECT_FALSE(first.close());
  EXPECT_EQ(first.getName(), "Ann.Lee.txt");
  const std::string longFirst(100, 'n');
  EXPECT_EQ(LetterFile(longFirst, "Lee", firstFile).getName(), longFirst + ".Lee.txt");
  EXPECT_EQ(second.getName(), "Bob.Tan.txt");
  std::string expected = "one\n" + std::string(200, 'x');
#ifdef _WIN32
  expected.replace(3, 1, "\r\n");
#endif
  EXPECT_EQ(support::readFile("Ann.Lee.txt"), expected);
}

TEST(LetterFile, RefusedNameIsNeverOpened) {
  const support::WorkingFolder folder;
  fs::create_directory("a");
  char buffer[64];
  std::filebuf file;
  LetterFile letter("a/b", "Lee", file);
  EXPECT_FALSE(letter.open(buffer, sizeof buffer));
  EXPECT_FALSE(letter.write("text"));
  EXPECT_FALSE(letter.close());
  EXPECT_TRUE(fs::is_empty("a"));
}

TEST(LetterFile, LetterNotClosedIsRemoved) {
  const support::WorkingFolder folder;
  char buffer[64];
  std::filebuf file;
  {
    LetterFile letter("Ann", "Lee", file);
    ASSERT_TRUE(letter.open(buffer, sizeof buffer));
    ASSERT_TRUE(letter.write("half a letter"));
  }
  EXPECT_FALSE(fs::exists("Ann.Lee.txt"));
  {
    LetterFile letter("Bob", "Tan", file);
    ASSERT_TRUE(letter.open(buffer, sizeof buffer));
    ASSERT_TRUE(letter.write("half a letter"));
    letter.abandon();
  }
  EXPECT_FALSE(fs::exists("Bob.Tan.txt"));
}

#ifndef _WIN32
TEST(LetterFile, FailedWriteRemovesTheLetterButNotALink) {
  const support::WorkingFolder folder;
  char buffer[64];
  fs::create_symlink("/dev/full", "Bob.Tan.txt");
  std::filebuf file;
  LetterFile throughLink("Bob", "Tan", file);
  ASSERT_TRUE(throughLink.open(buffer, sizeof buffer));
  EXPECT_FALSE(throughLink.write("text"));
  EXPECT_FALSE(throughLink.close());
  EXPECT_TRUE(fs::is_symlink("Bob.Tan.txt"));
}
#endif

}  // namespace
}  // namespace conference
