/*
 * Takes LetterFile through open, write, close and abandon, and checks what is left in the folder.
 * The calls that can fail return an error that is false on success, so EXPECT_FALSE means that the
 * step worked. A letter stays only once close() has been called: before that, abandon() or the
 * destructor removes it.
 */
#include "letters/letter_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/refusal.h"
#include "support/read_file.h"
#include "support/temporary_folder.h"

namespace conference {
namespace {

namespace fs = std::filesystem;

TEST(LetterFile, WritesTheWholeLetterAndOwnsItsName) {
  const support::WorkingFolder folder;
  LetterFile first("Ann", "Lee");
  ASSERT_FALSE(first.open());
  // A second letter open at once must not disturb the first one's name.
  LetterFile second("Bob", "Tan");
  ASSERT_FALSE(second.open());
  // The writes alternate between the two open letters, so text that went to the wrong one would
  // show in Ann's file.
  EXPECT_FALSE(first.write("one\n"));
  EXPECT_FALSE(second.write("two\n"));
  EXPECT_FALSE(first.write(std::string(200, 'x')));
  EXPECT_FALSE(first.close());
  EXPECT_FALSE(second.close());
  EXPECT_FALSE(first.isOpen());
  EXPECT_EQ(first.getName(), "Ann.Lee.txt");
  const std::string longFirst(100, 'n');
  // The name is ready without open(). This one has 100 + 8 = 108 bytes, and the temporary lives
  // until the comparison is done.
  EXPECT_EQ(LetterFile(longFirst, "Lee").getName(), longFirst + ".Lee.txt");
  EXPECT_EQ(second.getName(), "Bob.Tan.txt");
  std::string expected = "one\n" + std::string(200, 'x');
#ifdef _WIN32
  // The line end of "one\n" is at index 3.
  expected.replace(3, 1, "\r\n");
#endif
  EXPECT_EQ(support::readFile("Ann.Lee.txt"), expected);
}

// Short names are kept in the letter itself, longer ones apart: names of
// every length up to 200 bytes, wherever the edge between the two lies.
TEST(LetterFile, KeepsNamesOfEveryLength) {
  const support::WorkingFolder folder;
  // The length is that of the whole file name: ".L.txt" takes 6 bytes, so 7 leaves a first name of
  // one byte.
  for (std::size_t length = 7; length <= 200; ++length) {
    const std::string first(length - 6, 'f');
    {
      LetterFile letter(first, "L");
      EXPECT_EQ(letter.getName(), first + ".L.txt");
      ASSERT_FALSE(letter.open());
      EXPECT_FALSE(letter.write("text"));
      EXPECT_FALSE(letter.close());
    }
    EXPECT_EQ(support::readFile(first + ".L.txt"), "text") << length;
  }
}

TEST(LetterFile, RefusedNameIsNeverOpened) {
  const support::WorkingFolder folder;
  // With this folder in place "a/b.Lee.txt" could be created, so the refusal must come from the
  // name and not from a missing folder.
  fs::create_directory("a");
  LetterFile letter("a/b", "Lee");
  EXPECT_EQ(letter.open(), platform::Refusal::kSlash);
  EXPECT_FALSE(letter.isOpen());
  EXPECT_TRUE(fs::is_empty("a"));
}

TEST(LetterFile, LetterNotClosedIsRemoved) {
  const support::WorkingFolder folder;
  {
    LetterFile letter("Ann", "Lee");
    ASSERT_FALSE(letter.open());
    ASSERT_FALSE(letter.write("half a letter"));
  }
  // Leaving the block without close() ran the destructor, which removed the half letter. Bob's
  // letter below goes by abandon() instead.
  EXPECT_FALSE(fs::exists("Ann.Lee.txt"));
  {
    LetterFile letter("Bob", "Tan");
    ASSERT_FALSE(letter.open());
    ASSERT_FALSE(letter.write("half a letter"));
    letter.abandon();
  }
  EXPECT_FALSE(fs::exists("Bob.Tan.txt"));
}

#ifndef _WIN32
TEST(LetterFile, LinkUnderTheNameIsRefusedAndRemovedLetterIsOnlyTheOneOpened) {
  const support::WorkingFolder folder;
  // /dev/full can be opened and fails only when written, so an error from open() shows that the
  // link was not followed.
  fs::create_symlink("/dev/full", "Bob.Tan.txt");
  LetterFile throughLink("Bob", "Tan");
  EXPECT_EQ(throughLink.open(), platform::Refusal::kSymbolicLink);
  EXPECT_FALSE(throughLink.isOpen());
  EXPECT_TRUE(fs::is_symlink("Bob.Tan.txt"));
  // A link put under the name of an open letter since is not the letter.
  LetterFile letter("Ann", "Lee");
  ASSERT_FALSE(letter.open());
  // On POSIX the open letter lives on without its name, so abandon() has to tell that what now
  // stands under the name is something else.
  fs::remove("Ann.Lee.txt");
  fs::create_symlink("/dev/full", "Ann.Lee.txt");
  letter.abandon();
  EXPECT_TRUE(fs::is_symlink("Ann.Lee.txt"));
}
#endif

}  // namespace
}  // namespace conference
