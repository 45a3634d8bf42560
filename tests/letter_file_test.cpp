#include "participants/letter_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace conference {
namespace {

struct NameCase {
  std::string name;
  bool allowed;
};

// Bytes as hex, so that test names stay on one line.
void PrintTo(const NameCase& c, std::ostream* os) {
  for (const char byte : c.name) *os << std::hex << (static_cast<unsigned>(byte) & 0xFFu);
}

class LetterFileNames : public testing::TestWithParam<NameCase> {};

TEST_P(LetterFileNames, RefusesNamesThatLeaveTheFolderOrNameAnotherFile) {
  EXPECT_EQ(LetterFile::isAllowedName(GetParam().name), GetParam().allowed);
}

#ifdef _WIN32
constexpr bool kDeviceNamesAllowed = false;
#else
constexpr bool kDeviceNamesAllowed = true;
#endif

INSTANTIATE_TEST_SUITE_P(
    Cases, LetterFileNames,
    testing::Values(
        NameCase{"Ann.Lee.txt", true}, NameCase{"..txt", true}, NameCase{"J..Roe.txt", true},
        NameCase{"Jos\xC3\xA9.Lee.txt", true}, NameCase{"\x7F\xFF.txt", true},
        NameCase{"a/b.Lee.txt", false}, NameCase{"...\\...txt", false}, NameCase{"C:.x.txt", false},
        NameCase{"*.x.txt", false}, NameCase{"?.x.txt", false}, NameCase{"\".x.txt", false},
        NameCase{"<.x.txt", false}, NameCase{">.x.txt", false}, NameCase{"|.x.txt", false},
        NameCase{std::string("participants.txt\0.x.txt", 23), false}, NameCase{"\x1F.x.txt", false},
        NameCase{"a\tb.x.txt", false}, NameCase{"NUL.Lee.txt", kDeviceNamesAllowed},
        NameCase{"con.Lee.txt", kDeviceNamesAllowed}, NameCase{"Com1.Lee.txt", kDeviceNamesAllowed},
        NameCase{"LPT9.Lee.txt", kDeviceNamesAllowed}, NameCase{"COM0.Lee.txt", true},
        NameCase{"CONX.Lee.txt", true}, NameCase{"Ann.NUL.txt", true}));

TEST(LetterFile, PrintableNameShowsControlBytesInHex) {
  EXPECT_EQ(LetterFile::printableName(std::string("a\0b\x1F\x7F\x80/\xC3\xA9.txt", 13)),
            "a\\x00b\\x1F\\x7F\x80/\xC3\xA9.txt");
}

}  // namespace
}  // namespace conference
