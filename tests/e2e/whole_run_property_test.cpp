// Runs the program on generated registration files and checks everything it
// leaves against the model.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "program_under_test.h"
#include "support/random.h"
#include "support/registration_model.h"

namespace e2e {
namespace {

using support::Random;

// Every piece holds at least one byte, so the result is never empty and the fields around it stay
// apart.
std::string whiteSpace(Random& random) {
  static const char* const kSpaces[] = {" ",  " ",  " ",  "\n", "\n",     "\r\n",
                                        "\r", "\t", "\v", "\f", "  \n\n", "\r\n\r\n"};
  std::string text = random.pick(kSpaces);
  while (random.chance(15)) text += random.pick(kSpaces);
  return text;
}

// At least one piece is added, so a name is not empty. A name that is just "A", "S" or "P" looks
// like a record's tag.
std::string name(Random& random) {
  static const char* const kPieces[] = {"a",  "n", "e",        "L", "T", "r", "o",  "x",
                                        "J.", ".", "\xC3\xA9", "-", "'", "1", "Zed"};
  static const char* const kOdd[] = {"A", "S", "P", "/", ":", "*", "?", "\\", "\"", "<", "|",
                                     "\x01", "\x7F", "NUL", "con", "COM1", "lpt9",
                                     // CSI, and the override that reverses a line.
                                     "\xC2\x9B", "\xE2\x80\xAE"};
  if (random.chance(4)) return std::string(random.pick(kOdd));
  std::string text;
  const std::uint32_t pieces = 1 + random.below(4);
  for (std::uint32_t i = 0; i < pieces; ++i) text += random.pick(kPieces);
  // The NUL needs a string of given length; a plain literal would end at it.
  if (random.chance(3)) text += std::string(1, '\0') + "x";
  // The position counts bytes, so the slash may fall inside \xC3\xA9 and leave a name that is not
  // UTF-8.
  if (random.chance(3)) text.insert(random.below(static_cast<std::uint32_t>(text.size())), "/");
  return text;
}

// The limits of a 32-bit int are tried from both sides: 2147483647 is the largest, 2147483648 one
// too many. The row of nines passes 64 bits as well.
std::string number(Random& random) {
  static const char* const kNumbers[] = {"7",
                                         "42",
                                         "-3",
                                         "+12",
                                         "0",
                                         "007",
                                         "2147483647",
                                         "-2147483648",
                                         "2147483648",
                                         "12abc",
                                         "99999999999999999999",
                                         "-",
                                         "x",
                                         "5S"};
  return random.pick(kNumbers);
}

std::string badTag(Random& random) {
  static const char* const kTags[] = {"a", "x", "AA", "s", "p", "#", "\x1A", "\x7F", "\xFF\xFE"};
  if (random.chance(20)) return std::string("b\0d", 3);
  return random.pick(kTags);
}

// All choices come from one Random made from the seed, so an added or moved draw changes the file
// that a seed stands for.
std::string registration(std::uint64_t seed) {
  Random random(seed);
  std::string text = random.chance(10) ? "\xEF\xBB\xBF" : "";
  if (random.chance(20)) text += whiteSpace(random);
  const std::uint32_t records = random.below(25);
  for (std::uint32_t i = 0; i < records; ++i) {
    // Of the 100 values, 0 to 39 give an A record without a number, 40 to 69 one with S and a
    // number, 70 to 81 a lone S, 82 to 87 a lone P, and 88 to 99 a bad tag.
    const std::uint32_t kind = random.below(100);
    if (kind < 40) {
      text += "A" + whiteSpace(random) + name(random) + whiteSpace(random) + name(random) +
              whiteSpace(random) + (random.chance(10) ? "" : "Dr");
    } else if (kind < 70) {
      text += "A" + whiteSpace(random) + name(random) + whiteSpace(random) + name(random) +
              whiteSpace(random) + "S" + whiteSpace(random) + number(random);
      if (random.chance(10)) text += "A";  // the next record's tag, glued to the number
    } else if (kind < 82) {
      text += "S";
    } else if (kind < 88) {
      text += "P";
    } else {
      text += badTag(random);
    }
    text += whiteSpace(random);
  }
  if (random.chance(15)) {
    text += "A" + whiteSpace(random) + name(random);  // cut short by the end
  } else if (random.chance(30) && !text.empty()) {
    // This drops one byte, so "\r\n" becomes "\r". The text must not be empty, since pop_back()
    // would then be undefined.
    text.pop_back();  // no final line end
  }
  return text;
}

// The 20 batches of 15 files cover the seeds 0 to 299; batch 2 runs seeds 30 to 44.
constexpr std::uint64_t kBatches = 20;
constexpr std::uint64_t kFilesPerBatch = 15;

class WholeRun : public testing::TestWithParam<std::uint64_t> {};

TEST_P(WholeRun, MatchesTheModelOnGeneratedRegistrations) {
  const ProgramUnderTest& program = ProgramUnderTest::get();
  for (std::uint64_t i = 0; i < kFilesPerBatch; ++i) {
    const std::uint64_t seed = GetParam() * kFilesPerBatch + i;
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string generated = registration(seed);
    const model::Reading reading = model::read(generated);
    const model::Letters letters = model::letters(reading, program.targetsWindows());
    // Every fourth file that is UTF-8 also runs as its UTF-16 twin, in
    // either byte order, which must give the same letters and messages.
    std::vector<std::string> files{generated};
    const std::optional<std::string> twin = model::utf16File(generated, seed % 8 == 0);
    // Of these seeds, 0, 8 and 16 ask for one byte order and 4, 12 and 20 for the other.
    if (seed % 4 == 0 && twin) files.push_back(*twin);
    for (const std::string& bytes : files) {
      // Each file gets a fresh folder, or letters of the first run could pass for ones that the
      // twin's run failed to write.
      ScratchFolder scratch;
      writeFile(scratch.run() / "participants.txt", bytes);
      const RunResult result = program.runIn(scratch.run(), scratch.capture());

      // The input must come back byte for byte, so it belongs to the expected tree.
      std::map<std::string, std::string> expected{{"participants.txt", bytes}};
      for (const auto& [letter, text] : letters.files)
        expected[letter] = program.withLineEnds(text);
      // The status is 0 even when letters.errors is not empty.
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(result.out, program.withLineEnds(model::messages(reading)));
      EXPECT_EQ(result.err, program.withLineEnds(letters.errors));
      EXPECT_EQ(listTree(scratch.run()), expected);
      // Finds a file written beside the run folder, which the comparison of the tree inside it
      // would miss.
      EXPECT_EQ(listFolder(scratch.box()), std::vector<std::string>{"run"});
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, WholeRun, testing::Range<std::uint64_t>(0, kBatches));

}  // namespace
}  // namespace e2e
