/*
 * Checks the conversion of UTF-8 names to UTF-16 and the separate count of their UTF-16 units. One
 * table drives both tests, so the two functions must agree on which bytes are well formed and on
 * the length of the result. For ill-formed bytes only the returned false is checked, not what is
 * left in the output.
 */
#include "text/unicode.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "support/hex_bytes.h"
#include "support/named_case.h"

namespace conference {
namespace {

struct Utf8Case : support::NamedCase {
  std::string bytes;
  std::optional<std::u16string> text;  // kIllFormed when the bytes are not UTF-8
};

constexpr std::nullopt_t kIllFormed = std::nullopt;

class Utf8Names : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Names, DecodesWellFormedUtf8Only) {
  std::u16string text;
  ASSERT_EQ(utf8ToUtf16(GetParam().bytes, &text), GetParam().text.has_value())
      << support::hexBytes(GetParam().bytes);
  if (GetParam().text) {
    EXPECT_EQ(text, *GetParam().text);
  }
}

// Counted without converting, a name that has a UTF-16 form has its length.
TEST_P(Utf8Names, CountsTheUnitsOfTheUtf16Form) {
  // Starting above zero tells adding from overwriting: the four-byte row becomes two units, a
  // surrogate pair, so the total must be 5.
  std::size_t units = 3;  // added to
  ASSERT_EQ(utf16Length(GetParam().bytes, &units), GetParam().text.has_value());
  if (GetParam().text) {
    EXPECT_EQ(units, 3 + GetParam().text->size());
  }
}

// The ill-formed rows include bytes that a lax decoder would accept: C0 AF and E0 80 AF are longer
// spellings of U+002F, ED A0 80 would give the surrogate U+D800, and F4 90 80 80 would give
// U+110000, one past the highest code point.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Names,
                         testing::Values(Utf8Case{"Empty", "", u""},
                                         Utf8Case{"Ascii", "Ann.Lee.txt", u"Ann.Lee.txt"},
                                         Utf8Case{"TwoBytes", "Jos\xC3\xA9", u"Jos\u00E9"},
                                         Utf8Case{"ThreeBytes", "\xE2\x82\xAC", u"\u20AC"},
                                         Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", u"\U0001F600"},
                                         Utf8Case{"Highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
                                         Utf8Case{"Latin1", "\xE9", kIllFormed},
                                         Utf8Case{"CutShort", "\xC3", kIllFormed},
                                         Utf8Case{"BadContinuation", "\xC3\x41", kIllFormed},
                                         Utf8Case{"OverlongTwoBytes", "\xC0\xAF", kIllFormed},
                                         Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", kIllFormed},
                                         Utf8Case{"Surrogate", "\xED\xA0\x80", kIllFormed},
                                         Utf8Case{"PastTheHighest", "\xF4\x90\x80\x80", kIllFormed},
                                         Utf8Case{"LoneContinuation", "\x80", kIllFormed}),
                         support::caseName);

}  // namespace
}  // namespace conference
