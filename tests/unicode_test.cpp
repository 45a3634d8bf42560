#include "platform/unicode.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/hex_bytes.h"

namespace conference {
namespace {

struct Utf8Case {
  std::string bytes;
  bool wellFormed;
  std::u16string text;  // when well-formed
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << support::hexBytes(c.bytes); }

class Utf8Names : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Names, DecodesWellFormedUtf8Only) {
  std::u16string text;
  ASSERT_EQ(utf8ToUtf16(GetParam().bytes, &text), GetParam().wellFormed);
  if (GetParam().wellFormed) {
    EXPECT_EQ(text, GetParam().text);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Names,
                         testing::Values(Utf8Case{"", true, u""},
                                         Utf8Case{"Ann.Lee.txt", true, u"Ann.Lee.txt"},
                                         Utf8Case{"Jos\xC3\xA9", true, u"Jos\u00E9"},
                                         Utf8Case{"\xE2\x82\xAC", true, u"\u20AC"},
                                         Utf8Case{"\xF0\x9F\x98\x80", true, u"\U0001F600"},
                                         Utf8Case{"\xF4\x8F\xBF\xBF", true, u"\U0010FFFF"},
                                         Utf8Case{"\xE9", false, u""},      // Latin-1, not UTF-8
                                         Utf8Case{"\xC3", false, u""},      // cut short
                                         Utf8Case{"\xC3\x41", false, u""},  // bad continuation
                                         Utf8Case{"\xC0\xAF", false, u""},  // overlong
                                         Utf8Case{"\xE0\x80\xAF", false, u""},      // overlong
                                         Utf8Case{"\xED\xA0\x80", false, u""},      // surrogate
                                         Utf8Case{"\xF4\x90\x80\x80", false, u""},  // past U+10FFFF
                                         Utf8Case{"\x80", false, u""}));  // lone continuation

}  // namespace
}  // namespace conference
