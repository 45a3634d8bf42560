#include "text/text_joiner.h"
#include "text/byte_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace conference {
namespace {

TEST(TextJoiner, JoinsPiecesOfEveryKindInOrder) {
  TextJoiner joiner;
  const std::string name = "Ann";
  const std::string empty;
  const char number[] = {'-', '1'};
  const std::string_view joined =
      joiner.join("To: ", name, empty, std::string_view(), std::string_view(number, 2), ".\n");
  EXPECT_EQ(joined, "To: Ann-1.\n");
}

TEST(TextJoiner, EndsEveryResultWithANulOutsideTheView) {
  TextJoiner joiner;
  const std::string longName(5000, 'x');
  const std::string_view longer = joiner.join(longName, ".txt");
  EXPECT_EQ(longer.size(), 5004u);
  EXPECT_EQ(std::strlen(longer.data()), 5004u);
  // A shorter result reuses the storage: its end must be marked again.
  const std::string_view shorter = joiner.join("Ann", ".", "Lee");
  EXPECT_EQ(shorter, "Ann.Lee");
  EXPECT_STREQ(shorter.data(), "Ann.Lee");
  const std::string_view nothing = joiner.join(std::string(), "");
  EXPECT_TRUE(nothing.empty());
  EXPECT_STREQ(nothing.data(), "");
}

TEST(TextJoiner, KeepsNulBytesInsidePieces) {
  TextJoiner joiner;
  const std::string withNul("a\0b", 3);
  EXPECT_EQ(joiner.join(withNul, "c"), std::string_view("a\0bc", 4));
}

// Short pieces are copied inline in words that overlap: every length must
// come out whole, and nothing past it written.
TEST(CopyBytes, CopiesEveryLengthExactly) {
  std::string from;
  for (int i = 0; i < 40; ++i) from += static_cast<char>('a' + i % 26);
  for (std::size_t size = 0; size <= from.size(); ++size) {
    std::string to(from.size() + 8, '#');
    char* const end = copyBytes(to.data() + 4, std::string_view(from).substr(0, size));
    EXPECT_EQ(end, to.data() + 4 + size);
    EXPECT_EQ(to, "####" + from.substr(0, size) + std::string(to.size() - 4 - size, '#')) << size;
  }
}

}  // namespace
}  // namespace conference
