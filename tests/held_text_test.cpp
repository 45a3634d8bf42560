#include "text/held_text.h"
#include "text/byte_copy.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace conference {
namespace {

std::string letters(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// copyShortBytes() may copy a piece onto itself or to where it starts
// earlier, as a field set from a part of its own text does: every length and
// shift must come out whole, with nothing past the copy written.
TEST(CopyShortBytes, CopiesOntoItselfAndBackwardsForEveryLengthAndShift) {
  for (std::size_t size = 0; size <= 16; ++size) {
    for (std::size_t shift = 0; shift <= 16; ++shift) {
      std::string buffer = letters(size + shift) + "####";
      const std::string expected = buffer.substr(shift, size) + buffer.substr(size, shift) + "####";
      char* const end = copyShortBytes(buffer.data(), std::string_view(buffer).substr(shift, size));
      EXPECT_EQ(end, buffer.data() + size);
      EXPECT_EQ(buffer, expected) << size << " " << shift;
    }
  }
}

// Each assignment goes from one length to another across the inline room's
// edge, and from the text's own bytes, in the room or outside it.
struct HeldTextCase {
  const char* name;
  std::size_t before;
  std::size_t after;
  std::size_t offset;  // where in the text before the one after starts, if own
  bool own;            // whether the text after is a view of the text before
};

class HeldTextAssign : public testing::TestWithParam<HeldTextCase> {};

TEST_P(HeldTextAssign, HoldsExactlyTheLastText) {
  const HeldTextCase& c = GetParam();
  HeldText held;
  EXPECT_EQ(held.view(), "");
  const std::string before = letters(c.before);
  held.assign(before);
  EXPECT_EQ(held.view(), before);
  const std::string after = c.own ? before.substr(c.offset, c.after) : std::string(c.after, 'Z');
  held.assign(c.own ? held.view().substr(c.offset, c.after) : std::string_view(after));
  EXPECT_EQ(held.view(), after);
  // The copy is the text's own, not a view of what it was set from.
  EXPECT_NE(held.view().data(), after.data());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldTextAssign,
    testing::Values(HeldTextCase{"ShortToShort", 5, 3, 0, false},
                    HeldTextCase{"ShortToEmpty", 5, 0, 0, false},
                    HeldTextCase{"FullRoomToLong", 16, 17, 0, false},
                    HeldTextCase{"LongToShort", 40, 16, 0, false},
                    HeldTextCase{"LongToLonger", 17, 300, 0, false},
                    HeldTextCase{"LongToEmpty", 40, 0, 0, false},
                    HeldTextCase{"ShortFromItsOwnTail", 16, 9, 7, true},
                    HeldTextCase{"ShortFromItsOwnMiddle", 7, 2, 3, true},
                    HeldTextCase{"LongFromItsOwnTailToShort", 40, 10, 25, true},
                    HeldTextCase{"LongFromItsOwnTailToLong", 40, 30, 6, true},
                    HeldTextCase{"LongFromItsOwnEnd", 40, 0, 40, true}),
    [](const testing::TestParamInfo<HeldTextCase>& info) { return info.param.name; });

}  // namespace
}  // namespace conference
