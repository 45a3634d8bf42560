#include "reading/utf16_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "support/named_case.h"
#include "support/registration_model.h"

namespace conference {
namespace {

using ByteOrder = Utf16Source::ByteOrder;
using Units = std::vector<std::uint16_t>;

constexpr std::size_t kWhole = ~std::size_t{0};

// Gives at most chunk bytes a read, as a pipe or a slow device may, so
// that a read can end within a code unit.
class ChunkedSource : public std::streambuf {
 public:
  ChunkedSource(std::string_view bytes, std::size_t chunk) : rest(bytes), chunk(chunk) {}

 protected:
  std::streamsize xsgetn(char* out, std::streamsize size) override {
    const std::size_t got = std::min({static_cast<std::size_t>(size), chunk, rest.size()});
    rest.copy(out, got);
    rest.remove_prefix(got);
    return static_cast<std::streamsize>(got);
  }

 private:
  std::string_view rest;
  const std::size_t chunk;
};

// The bytes of units in order, then oddByte when it is not empty.
std::string encode(const Units& units, ByteOrder order, const std::string& oddByte = "") {
  std::string bytes;
  for (const std::uint16_t unit : units) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += order == ByteOrder::kLittleEndian ? std::string{low, high} : std::string{high, low};
  }
  return bytes + oddByte;
}

std::string decode(const std::string& bytes, ByteOrder order, std::size_t blockSize,
                   std::size_t chunk) {
  ChunkedSource source(bytes, chunk);
  Utf16Source decoded(source, order, bytes.size(), blockSize);
  std::string text(std::istreambuf_iterator<char>(&decoded), std::istreambuf_iterator<char>{});
  EXPECT_FALSE(decoded.failed());
  return text;
}

// What the model reads of the same bytes after their byte order mark.
std::string modelText(const std::string& bytes, ByteOrder order) {
  return model::textOf((order == ByteOrder::kLittleEndian ? "\xFF\xFE" : "\xFE\xFF") + bytes);
}

// Expects units, then oddByte, to decode as the model reads them, in both
// byte orders and in each of the block and read sizes.
void expectAsTheModelReads(const Units& units, const std::string& oddByte,
                           std::initializer_list<std::size_t> blockSizes,
                           std::initializer_list<std::size_t> chunks) {
  for (const ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    const std::string bytes = encode(units, order, oddByte);
    const std::string expected = modelText(bytes, order);
    for (const std::size_t blockSize : blockSizes) {
      for (const std::size_t chunk : chunks) {
        ASSERT_EQ(decode(bytes, order, blockSize, chunk), expected)
            << (order == ByteOrder::kLittleEndian ? "little" : "big") << " endian, blocks of "
            << blockSize << ", reads of at most " << chunk;
      }
    }
  }
}

struct DecodeCase : support::NamedCase {
  Units units;
  std::string oddByte;  // a final byte of no whole unit, or none
  std::string expected;
};

class Utf16SourceCases : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf16SourceCases, DecodesInEveryBlockAndReadSize) {
  const DecodeCase& c = GetParam();
  for (const ByteOrder order : {ByteOrder::kLittleEndian, ByteOrder::kBigEndian}) {
    EXPECT_EQ(
        decode(encode(c.units, order, c.oddByte), order, Utf16Source::kDefaultBlockSize, kWhole),
        c.expected)
        << (order == ByteOrder::kLittleEndian ? "little" : "big") << " endian";
  }
  expectAsTheModelReads(c.units, c.oddByte, {Utf16Source::kDefaultBlockSize, 2, 3, 4, 5, 7, 33},
                        {kWhole, 1, 3});
}

const Units kAsciiRun(21, 'a');

Units concat(std::initializer_list<Units> parts) {
  Units all;
  for (const Units& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf16SourceCases,
    testing::Values(
        DecodeCase{"Empty", {}, "", ""},
        DecodeCase{"AsciiAndNulKept", {'A', 0, ' ', '\r', '\n'}, "", std::string("A\0 \r\n", 5)},
        DecodeCase{"AsciiRunEndsMidGroup", concat({kAsciiRun, {0xE9}, kAsciiRun}), "",
                   std::string(21, 'a') + "\xC3\xA9" + std::string(21, 'a')},
        DecodeCase{"TwoAndThreeByteForms",
                   {0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF},
                   "",
                   "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"},
        DecodeCase{"SurrogatePairs",
                   {0xD800, 0xDC00, 'x', 0xDBFF, 0xDFFF},
                   "",
                   "\xF0\x90\x80\x80x\xF4\x8F\xBF\xBF"},
        DecodeCase{
            "LoneTrailingSurrogates", {0xDC00, 'x', 0xDFFF}, "", "\xEF\xBF\xBDx\xEF\xBF\xBD"},
        DecodeCase{"LeadingSurrogateBeforeAnotherOrAscii",
                   {0xD800, 0xD83D, 0xDE00, 0xDBFF, 'x'},
                   "",
                   "\xEF\xBF\xBD\xF0\x9F\x98\x80\xEF\xBF\xBDx"},
        // Unpaired by a unit that is not ASCII: in blocks of one unit, the
        // most text that a block can give.
        DecodeCase{"LeadingSurrogateBeforeThreeByteForms",
                   {0xD800, 0x800, 0xFFFF},
                   "",
                   "\xEF\xBF\xBD\xE0\xA0\x80\xEF\xBF\xBF"},
        DecodeCase{"LeadingSurrogateAtTheEnd", {'a', 'b', 0xD800}, "", "ab\xEF\xBF\xBD"},
        DecodeCase{"OddFinalByte", {'a', 'b'}, "c", "ab\xEF\xBF\xBD"},
        DecodeCase{
            "LeadingSurrogateThenOddFinalByte", {'a', 0xD800}, "\xDC", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        DecodeCase{"OnlyAnOddByte", {}, "\x41", "\xEF\xBF\xBD"}),
    support::caseName);

// Units that ASCII runs must not take in, and NUL, which they may, at every
// place of runs of every length up to a few groups of the decoder.
TEST(Utf16Source, DecodesWhatIsNotAsciiAtEveryPlaceOfAnAsciiRun) {
  const std::vector<Units> others{{0xE9},   {0x800}, {0xD83D, 0xDE00}, {0xD800},
                                  {0xDFFF}, {0x100}, {0x8000},         {0}};
  for (const Units& other : others) {
    for (std::size_t length = 0; length <= 40; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        Units units(length, 'q');
        units.insert(units.begin() + static_cast<std::ptrdiff_t>(at), other.begin(), other.end());
        SCOPED_TRACE("unit " + std::to_string(other[0]) + " at " + std::to_string(at) + " of " +
                     std::to_string(length));
        expectAsTheModelReads(units, "", {Utf16Source::kDefaultBlockSize}, {kWhole});
        if (HasFatalFailure()) return;
      }
    }
  }
}

// The edge of a whole block, with reads that give whole blocks and reads
// that give an odd number of bytes, so that one byte is kept between them.
TEST(Utf16Source, DecodesAcrossTheEdgeOfAWholeBlock) {
  const std::size_t edge = Utf16Source::kDefaultBlockSize / 2;  // in units
  const std::vector<Units> others{{0xD83D, 0xDE00}, {0xD800}, {0x800}};
  for (const Units& other : others) {
    for (std::size_t at = edge - 17; at <= edge + 1; ++at) {
      Units units(edge + 40, 'q');
      units.insert(units.begin() + static_cast<std::ptrdiff_t>(at), other.begin(), other.end());
      SCOPED_TRACE("unit " + std::to_string(other[0]) + " at " + std::to_string(at));
      expectAsTheModelReads(units, "", {Utf16Source::kDefaultBlockSize},
                            {kWhole, Utf16Source::kDefaultBlockSize - 1});
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace conference
