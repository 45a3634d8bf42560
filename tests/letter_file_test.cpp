#include "participants/letter_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "support/hex_bytes.h"
#include "support/read_file.h"
#include "support/working_folder.h"

namespace conference {
namespace {

namespace fs = std::filesystem;

struct NameCase {
  std::string name;
  bool allowed;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << support::hexBytes(c.name); }

class LetterFileNames : public testing::TestWithParam<NameCase> {};

TEST_P(LetterFileNames, RefusesNamesThatLeaveTheFolderOrNameAnotherFile) {
  EXPECT_EQ(LetterFile::isAllowedName(GetParam().name), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LetterFileNames,
    testing::Values(NameCase{"Ann.Lee.txt", true}, NameCase{"..txt", true},
                    NameCase{"J..Roe.txt", true}, NameCase{"Jos\xC3\xA9.Lee.txt", true},
                    NameCase{"\x7F\xFF.txt", true}, NameCase{"NUL.Lee.txt", true},
                    NameCase{"a/b.Lee.txt", false}, NameCase{"...\\...txt", false},
                    NameCase{"C:.x.txt", false}, NameCase{"*.x.txt", false},
                    NameCase{"?.x.txt", false}, NameCase{"\".x.txt", false},
                    NameCase{"<.x.txt", false}, NameCase{">.x.txt", false},
                    NameCase{"|.x.txt", false},
                    NameCase{std::string("participants.txt\0.x.txt", 23), false},
                    NameCase{"\x1F.x.txt", false}, NameCase{"a\tb.x.txt", false}));

struct DeviceCase {
  std::u16string name;
  bool reserved;
};

void PrintTo(const DeviceCase& c, std::ostream* os) {
  for (const char16_t unit : c.name) *os << std::hex << static_cast<unsigned>(unit) << ' ';
}

class WindowsDeviceNames : public testing::TestWithParam<DeviceCase> {};

TEST_P(WindowsDeviceNames, AreReservedBeforeTheFirstDotInAnyCase) {
  EXPECT_EQ(LetterFile::isReservedDeviceName(GetParam().name), GetParam().reserved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsDeviceNames,
    testing::Values(DeviceCase{u"NUL.Lee.txt", true}, DeviceCase{u"con.Lee.txt", true},
                    DeviceCase{u"Prn.x.txt", true}, DeviceCase{u"aux", true},
                    DeviceCase{u"Com1.Lee.txt", true}, DeviceCase{u"LPT9.Lee.txt", true},
                    DeviceCase{u"COM0.Lee.txt", false}, DeviceCase{u"CONX.Lee.txt", false},
                    DeviceCase{u"Ann.NUL.txt", false}, DeviceCase{u"COM10.x.txt", false},
                    DeviceCase{u"..txt", false}, DeviceCase{u"NU.txt", false},
                    DeviceCase{u"CONIN$.x.txt", true}, DeviceCase{u"conout$.x.txt", true},
                    DeviceCase{u"CONOUT.x.txt", false}, DeviceCase{u"COM\u00B9.Jos.txt", true},
                    DeviceCase{u"lpt\u00B3.x.txt", true}, DeviceCase{u"LPT\u00B2", true},
                    DeviceCase{u"COM\u2074.x.txt", false}, DeviceCase{u"LPT0.x.txt", false}));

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
