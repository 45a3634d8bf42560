#include "platform/unicode.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "support/hex_bytes.h"

namespace conference {
namespace {

struct Utf8Case {
  std::string bytes;
  std::optional<std::u16string> text;  // kIllFormed when the bytes are not UTF-8
};

constexpr std::nullopt_t kIllFormed = std::nullopt;

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << support::hexBytes(c.bytes); }

class Utf8Names : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Names, DecodesWellFormedUtf8Only) {
  std::u16string text;
  ASSERT_EQ(platform::utf8ToUtf16(GetParam().bytes, &text), GetParam().text.has_value());
  if (GetParam().text) {
    EXPECT_EQ(text, *GetParam().text);
  }
}

// Counted without converting, a name that has a UTF-16 form has its length.
TEST_P(Utf8Names, CountsTheUnitsOfTheUtf16Form) {
  std::size_t units = 3;  // added to
  ASSERT_EQ(platform::utf16Length(GetParam().bytes, &units), GetParam().text.has_value());
  if (GetParam().text) {
    EXPECT_EQ(units, 3 + GetParam().text->size());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Names,
                         testing::Values(Utf8Case{"", u""}, Utf8Case{"Ann.Lee.txt", u"Ann.Lee.txt"},
                                         Utf8Case{"Jos\xC3\xA9", u"Jos\u00E9"},
                                         Utf8Case{"\xE2\x82\xAC", u"\u20AC"},
                                         Utf8Case{"\xF0\x9F\x98\x80", u"\U0001F600"},
                                         Utf8Case{"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
                                         Utf8Case{"\xE9", kIllFormed},      // Latin-1, not UTF-8
                                         Utf8Case{"\xC3", kIllFormed},      // cut short
                                         Utf8Case{"\xC3\x41", kIllFormed},  // bad continuation
                                         Utf8Case{"\xC0\xAF", kIllFormed},  // overlong
                                         Utf8Case{"\xE0\x80\xAF", kIllFormed},      // overlong
                                         Utf8Case{"\xED\xA0\x80", kIllFormed},      // surrogate
                                         Utf8Case{"\xF4\x90\x80\x80", kIllFormed},  // past U+10FFFF
                                         Utf8Case{"\x80", kIllFormed}));  // lone continuation

}  // namespace
}  // namespace conference
