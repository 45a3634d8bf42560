/*
 * Tests how the reader cuts a stream buffer into tokens at white space, numbers their lines,
 * counts tokens of one given byte and reads 32-bit numbers. Tables of short inputs feed the
 * parameterized tests, where each row gets a fresh reader over a std::stringbuf. Other tests aim
 * at the seams between blocks, with inputs longer than a block or with very small blocks. The last
 * one reads from a buffer that throws, and expects an end of input and a failure flag instead of
 * an exception.
 */
#include "reading/token_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/named_case.h"

namespace conference {
namespace {

using Tokens = std::vector<std::pair<std::string, std::uint64_t>>;

// The size of the blocks the reader reads, for cases at their edges.
constexpr std::size_t kBlockSize = TokenReader::kDefaultBlockSize;

// Copies each view into a std::string before the next call, so the result does not depend on how
// long the reader keeps its bytes.
Tokens readAll(const std::string& bytes) {
  std::stringbuf source(bytes);
  TokenReader reader(source);
  Tokens tokens;
  std::string_view token;
  while (reader.nextToken(&token)) tokens.emplace_back(token, reader.tokenLine());
  // The call that ends the loop must clear the view too, or the last token would seem to come
  // twice.
  EXPECT_TRUE(token.empty());
  EXPECT_FALSE(reader.failed());
  return tokens;
}

struct TokenCase : support::NamedCase {
  std::string bytes;
  Tokens expected;
};

class TokenReaderTokens : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenReaderTokens, YieldsTokensWithStartLines) {
  EXPECT_EQ(readAll(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TokenReaderTokens,
    testing::Values(
        TokenCase{"Empty", "", {}}, TokenCase{"OnlyWhiteSpace", " \t\n\r\n\v\f ", {}},
        TokenCase{"SplitsOnEveryWhiteSpaceByte",
                  "a b\tc\nd\re\r\nf\vg\fh",
                  {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 2}, {"e", 3}, {"f", 4}, {"g", 4}, {"h", 4}}},
        TokenCase{"CrLfIsOneLineEnd", "A\r\nB\r\n\r\nC", {{"A", 1}, {"B", 2}, {"C", 4}}},
        TokenCase{"LoneCrIsALineEnd", "A\rB\r\rC", {{"A", 1}, {"B", 2}, {"C", 4}}},
        TokenCase{"LfCrIsTwoLineEnds", "A\n\rB", {{"A", 1}, {"B", 3}}},
        TokenCase{"CrThenTokenThenLf", "A\rB\nC", {{"A", 1}, {"B", 2}, {"C", 3}}},
        TokenCase{"KeepsNulAndHighBytes",
                  std::string("a\0b \xC3\xA9\x7F", 7),
                  {{std::string("a\0b", 3), 1}, {"\xC3\xA9\x7F", 1}}},
        TokenCase{"SkipsByteOrderMarkAtStart",
                  "\xEF\xBB\xBF"
                  "A Ann",
                  {{"A", 1}, {"Ann", 1}}},
        TokenCase{"OnlyByteOrderMark", "\xEF\xBB\xBF", {}},
        TokenCase{"KeepsByteOrderMarkElsewhere", "A \xEF\xBB\xBF", {{"A", 1}, {"\xEF\xBB\xBF", 1}}},
        TokenCase{"KeepsPartialByteOrderMark", "\xEF\xBBx", {{"\xEF\xBBx", 1}}},
        TokenCase{"NoFinalLineEnd", "A\nB", {{"A", 1}, {"B", 2}}}),
    support::caseName);

TEST(TokenReader, ReadsTokensAndLinesAcrossBlocks) {
  // A token over several blocks, and a CR LF split by a block boundary.
  const std::string longToken(200001, 'x');
  std::string bytes = longToken;
  // 200001 is odd, so each CR is at an odd offset and its LF at an even one. With an even block
  // size, a block edge among these pairs parts a CR from its LF, and counting both would give B a
  // line above 70001.
  for (int i = 0; i < 70000; ++i) bytes += "\r\n";
  bytes += "B";
  const Tokens tokens = readAll(bytes);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0], (std::pair<std::string, std::uint64_t>(longToken, 1)));
  EXPECT_EQ(tokens[1], (std::pair<std::string, std::uint64_t>("B", 70001)));

  // A token that fills a block exactly, and one that starts a block.
  const std::string blockToken(kBlockSize, 'y');
  // The line end and the kBlockSize - 2 spaces fill all but one byte of the second block, so C is
  // its last byte and d the first of the third.
  const Tokens edges = readAll(blockToken + "\n" + std::string(kBlockSize - 2, ' ') + "Cd e");
  ASSERT_EQ(edges.size(), 3u);
  EXPECT_EQ(edges[0].first, blockToken);
  EXPECT_EQ(edges[1], (std::pair<std::string, std::uint64_t>("Cd", 2)));
  EXPECT_EQ(edges[2], (std::pair<std::string, std::uint64_t>("e", 2)));
}

// The tokens of one call stay valid together, however the blocks cut them:
// a record's names are copied only once its kind is known.
TEST(TokenReader, KeepsTheTokensOfOneCallTogetherAcrossBlocks) {
  const std::string bytes = "A first second third\nA ab cdefghijk l\tA x";
  // Blocks of at most 12 bytes cannot hold the 18 bytes of "first second third" or the 14 of "ab
  // cdefghijk l", so each full call must gather its tokens from several blocks.
  for (std::size_t blockSize = TokenReader::kMinBlockSize; blockSize <= 12; ++blockSize) {
    SCOPED_TRACE("blocks of " + std::to_string(blockSize));
    std::stringbuf source(bytes);
    TokenReader reader(source, blockSize);
    std::string_view tag;
    std::string_view tokens[3];
    using Three = std::vector<std::string>;
    ASSERT_TRUE(reader.nextTag(&tag));
    EXPECT_EQ(reader.nextTokens(tokens, 3), 3u);
    EXPECT_EQ(Three(tokens, tokens + 3), (Three{"first", "second", "third"}));
    ASSERT_TRUE(reader.nextTag(&tag));
    EXPECT_EQ(reader.tokenLine(), 2u);
    EXPECT_EQ(reader.nextTokens(tokens, 3), 3u);
    EXPECT_EQ(Three(tokens, tokens + 3), (Three{"ab", "cdefghijk", "l"}));
    ASSERT_TRUE(reader.nextTag(&tag));
    EXPECT_EQ(reader.nextTokens(tokens, 3), 1u) << "cut short by the end";
    // The array still held ab, cdefghijk and l, so the empty strings show that entries left
    // without a token are cleared.
    EXPECT_EQ(Three(tokens, tokens + 3), (Three{"x", "", ""}));
  }
}

struct CountCase : support::NamedCase {
  std::string bytes;
  std::uint64_t count;
};

class TokenReaderCount : public testing::TestWithParam<CountCase> {};

TEST_P(TokenReaderCount, CountsTokensThatAreOneByte) {
  std::stringbuf source(GetParam().bytes);
  TokenReader reader(source);
  EXPECT_EQ(reader.countTokensEqualTo('A'), GetParam().count);
}

// Places around the end of the reader's first block.
std::string atBlockEnd(const std::string& head, const std::string& tail) {
  // Spaces pad head to exactly one block, so its last byte ends the first block and tail starts
  // the second. A head longer than a block would wrap the unsigned subtraction.
  return std::string(kBlockSize - head.size(), ' ') + head + tail;
}

// A counts only with white space or an end of the input on both sides, even when that neighbour is
// in another block: A then x across the edge is the token Ax and gives 0, while A then a space
// gives 1. A byte order mark is skipped at the start only; elsewhere it joins the A into a longer
// token.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenReaderCount,
    testing::Values(CountCase{"Empty", "", 0}, CountCase{"Alone", "A", 1},
                    CountCase{"AmongTokens", "A Ann Lee Dr\nA\tBob A\rS", 3},
                    CountCase{"InsideTokens", "AA xA Ax aAa", 0},
                    CountCase{"EveryWhiteSpace", " A\tA\nA\rA\vA\fA ", 6},
                    CountCase{"AfterByteOrderMark",
                              "\xEF\xBB\xBF"
                              "A A",
                              2},
                    CountCase{"OnlyByteOrderMark", "\xEF\xBB\xBF", 0},
                    CountCase{"GluedToByteOrderMarkElsewhere",
                              "x \xEF\xBB\xBF"
                              "A",
                              0},
                    CountCase{"LastOfBlockThenSpace", atBlockEnd(" A", " A"), 2},
                    CountCase{"LastOfBlockThenToken", atBlockEnd(" A", "x"), 0},
                    CountCase{"LastOfBlockThenEnd", atBlockEnd(" A", ""), 1},
                    CountCase{"FirstOfBlockAfterSpace", atBlockEnd(" ", "A "), 1},
                    CountCase{"FirstOfBlockAfterToken", atBlockEnd("x", "A "), 0}),
    support::caseName);

struct NumberCase : support::NamedCase {
  std::string bytes;
  std::optional<std::int32_t> value;  // kUnreadable when there is no number to read
  std::string following;              // the next token after the number
};

constexpr std::nullopt_t kUnreadable = std::nullopt;

class TokenReaderNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(TokenReaderNumbers, ReadsSignedThirtyTwoBitNumbers) {
  const NumberCase& c = GetParam();
  std::stringbuf source(c.bytes);
  TokenReader reader(source);
  // No row expects 99, so finding it afterwards proves that a failed read left the value alone.
  std::int32_t value = 99;
  EXPECT_EQ(reader.readNumber(&value), c.value.has_value());
  EXPECT_EQ(value, c.value.value_or(99));
  std::string_view next;
  reader.nextToken(&next);
  EXPECT_EQ(next, c.following);
}

// A failed read still uses up the sign and digits it met: "2147483648 x" leaves x, "- 3" leaves 3,
// and "+-3" loses only its plus and leaves -3. The range applies to the value, not to the count of
// digits, so a long run of zeros before 12 is fine. The smallest value is written as a subtraction
// because 2147483648 does not fit a 32-bit int literal.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenReaderNumbers,
    testing::Values(NumberCase{"Plain", "7", 7, ""},
                    NumberCase{"LeadingWhiteSpaceAndLines", " \n\r\n 42 x", 42, "x"},
                    NumberCase{"PlusSign", "+5", 5, ""}, NumberCase{"MinusSign", "-5", -5, ""},
                    NumberCase{"LeadingZeros", "0000000000000000000012", 12, ""},
                    NumberCase{"Largest", "2147483647", 2147483647, ""},
                    NumberCase{"Smallest", "-2147483648", -2147483647 - 1, ""},
                    NumberCase{"OnePastLargest", "2147483648 x", kUnreadable, "x"},
                    NumberCase{"OnePastSmallest", "-2147483649 x", kUnreadable, "x"},
                    NumberCase{"ThirtyDigitsUsedUpWhole", "123456789012345678901234567890abc",
                               kUnreadable, "abc"},
                    NumberCase{"GluedLetters", "12abc", 12, "abc"},
                    NumberCase{"GluedA", "12A", 12, "A"},
                    NumberCase{"NoDigits", "abc", kUnreadable, "abc"},
                    NumberCase{"SignWithoutDigits", "-x", kUnreadable, "x"},
                    NumberCase{"SignAlone", "- 3", kUnreadable, "3"},
                    NumberCase{"DoubleSign", "+-3", kUnreadable, "-3"},
                    NumberCase{"EndOfInput", "  \n", kUnreadable, ""}),
    support::caseName);

TEST(TokenReader, NumberLeavesLineCountRight) {
  std::stringbuf source("A\n\n7\nB");
  TokenReader reader(source);
  std::string_view token;
  std::int32_t value = 0;
  ASSERT_TRUE(reader.nextToken(&token));
  ASSERT_TRUE(reader.readNumber(&value));
  ASSERT_TRUE(reader.nextToken(&token));
  EXPECT_EQ(token, "B");
  EXPECT_EQ(reader.tokenLine(), 4u);
}

// A buffer whose reads fail the way a file stream's do on a directory.
class FailingBuffer : public std::streambuf {
 protected:
  // Only the bulk read throws. The inherited underflow reports a plain end of file, so a reader
  // that fetched single characters would never meet the failure.
  std::streamsize xsgetn(char*, std::streamsize) override {
    throw std::runtime_error("read failed");
  }
};

TEST(TokenReader, ContainsAReadFailureAsEndOfInput) {
  FailingBuffer source;
  TokenReader reader(source);
  // Both start with values that a reader could not leave by chance: the token must be cleared, the
  // number kept.
  std::string_view token = "stale";
  std::int32_t value = 5;
  EXPECT_FALSE(reader.nextToken(&token));
  EXPECT_TRUE(token.empty());
  EXPECT_FALSE(reader.readNumber(&value));
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(reader.failed());
}

}  // namespace
}  // namespace conference
