/*
 * Feeds byte strings held in memory through the participant table's two passes and compares the
 * slots and messages with fixed expectations. The first pass sizes the table and the second fills
 * it, so they run in that order over the same bytes. One parameterized body serves the many small
 * inputs; the tests after it cover a source that cannot seek, a table read twice, the arena's
 * memory, the debug asserts and the default field values.
 */
#include "registration/participant_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "participants/academic.h"
#include "participants/student.h"
#include "reading/token_reader.h"
#include "registration/participant_arena.h"
#include "support/captured_reporter.h"
#include "support/named_case.h"
#include "support/registration_check.h"

namespace conference {
namespace {

using namespace std::string_literals;

// An aggregate with a base: the first string of each initializer below goes to NamedCase, the rest
// fill these fields in order.
struct TableCase : support::NamedCase {
  std::string bytes;
  // Each slot as describe() writes it, in slot order. A slot left without a participant reads "-",
  // so the vector's length fixes the slot count too.
  std::vector<std::string> slots;
  std::string messages;
};

class ParticipantTableRecords : public testing::TestWithParam<TableCase> {};

TEST_P(ParticipantTableRecords, BuildsTheTableAndReportsBadRecords) {
  const TableCase& c = GetParam();
  support::CapturedReporter captured;
  ParticipantTable table(captured.reporter);
  ASSERT_FALSE(support::readBothPasses(table, c.bytes));

  std::vector<std::string> slots;
  slots.reserve(static_cast<std::size_t>(table.getSlotCount()));
  for (std::int32_t slot = 0; slot < table.getSlotCount(); ++slot) {
    slots.push_back(support::describe(table.getParticipant(slot)));
  }
  EXPECT_EQ(slots, c.slots);
  EXPECT_EQ(captured.messages.str(), c.messages);
  EXPECT_EQ(captured.errors.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParticipantTableRecords,
    testing::Values(
        TableCase{"Empty", "", {}, ""}, TableCase{"OnlyWhiteSpace", " \n\n\t", {}, ""},
        TableCase{"AcademicAndStudent",
                  "A Ann Lee Dr\nA Bob Tan S 7\n",
                  {"A Ann Lee Dr", "S Bob Tan 7"},
                  ""},
        TableCase{"MarkAppliesToLatest",
                  "A Ann Lee Dr S A Bob Tan S 7 S S",
                  {"A Ann Lee Dr skip", "S Bob Tan 7 skip"},
                  ""},
        TableCase{"MarkAfterBadTagAppliesToLatestParticipant",
                  "A Ann Lee Dr A Bob Tan Prof\nx S",
                  {"A Ann Lee Dr", "A Bob Tan Prof skip"},
                  "Error line #: 2\n"},
        TableCase{"PChangesNothing", "P A Ann Lee Dr P P", {"A Ann Lee Dr"}, ""},
        TableCase{"LowerCaseAIsABadTag",
                  "a Ann Lee Dr",
                  {},
                  "Error line #: 1\n"
                  "Error line #: 1\n"
                  "Error line #: 1\n"
                  "Error line #: 1\n"},
        TableCase{"BadTagsReportTheirOwnLines",
                  "A Ann Lee Dr\n\nbad\r\nA Bob Tan Dr worse\rP\rend",
                  {"A Ann Lee Dr", "A Bob Tan Dr"},
                  "Error line #: 3\nError line #: 4\nError line #: 6\n"},
        TableCase{
            "RecordSpansLines", "A\nAnn\n\nLee\nDr\nx", {"A Ann Lee Dr"}, "Error line #: 6\n"},
        TableCase{"NameEqualToALeavesSpareSlot",
                  "A A Lee Dr A Bob A Prof",
                  {"A A Lee Dr", "A Bob A Prof", "-", "-"},
                  ""},
        TableCase{"MarkBeforeAnyParticipantIsReported",
                  "\nS A Ann Lee Dr",
                  {"A Ann Lee Dr"},
                  "Error line #: 2\n"},
        TableCase{
            "GluedNumberThenBadTag", "A Bob Tan S 12abc", {"S Bob Tan 12"}, "Error line #: 1\n"},
        TableCase{"GluedAGrowsTheTable",
                  "A Bob Tan S 12A Ann Lee Dr\nA Cy Do S 3A Di Fu S 4",
                  {"S Bob Tan 12", "A Ann Lee Dr", "S Cy Do 3", "S Di Fu 4"},
                  ""},
        TableCase{"UnreadableNumberGoesOn",
                  "A Bob Tan S A Ann Lee Dr",
                  {"S Bob Tan -1", "A Ann Lee Dr"},
                  "Error line #: 1\n"},
        TableCase{"OverflowingNumberGoesOnAfterDigits",
                  "A Bob Tan S\n99999999999 A Ann Lee Dr",
                  {"S Bob Tan -1", "A Ann Lee Dr"},
                  "Error line #: 1\n"},
        TableCase{"NumberCutByEndOfInput",
                  "A Ann Lee Dr\nA Bob Tan S\n",
                  {"A Ann Lee Dr", "S Bob Tan -1"},
                  "Error line #: 2\n"},
        TableCase{"RecordCutByEndOfInput",
                  "A Ann Lee Dr\n\nA Zed",
                  {"A Ann Lee Dr", "A Zed  "},
                  "Error line #: 3\n"},
        TableCase{"TagAloneAtEnd", "A", {"A   "}, "Error line #: 1\n"},
        // Tags and kinds are told by their one byte: a longer token that
        // starts with one, or a NUL byte, is none of them.
        TableCase{"TagsAndKindsAreOneByteExactly",
                  "A Ann Lee SS\nPS\nSA\n\0\nA\0\nA Bob Tan S 5"s,
                  {"A Ann Lee SS", "S Bob Tan 5"},
                  "Error line #: 2\nError line #: 3\nError line #: 4\nError line #: 5\n"}),
    support::caseName);

// A buffer over bytes that cannot seek, as a pipe's.
class UnseekableSource : public std::streambuf {
 public:
  // The base class's seek functions fail unless overridden, which makes this source unseekable.
  // The get area points straight into bytes, so the string must outlive the buffer and stay
  // unchanged.
  explicit UnseekableSource(std::string& bytes) {
    setg(bytes.data(), bytes.data(), bytes.data() + bytes.size());
  }
};

// Each pass reads the file as it was when the pass began, which takes
// seeking: a source that cannot seek is a failed read, not a short one.
TEST(ParticipantTable, SourceThatCannotSeekIsAFailedRead) {
  support::CapturedReporter captured;
  ParticipantTable table(captured.reporter);
  std::string bytes = "A Ann Lee Dr x A Bob Tan S 7";
  UnseekableSource countSource(bytes);
  EXPECT_EQ(table.countParticipants(countSource), std::errc::invalid_seek);
  EXPECT_EQ(table.getSlotCount(), 0);
  UnseekableSource recordSource(bytes);
  EXPECT_EQ(table.readRecords(recordSource), std::errc::invalid_seek);
  // The bytes hold a bad tag, x, so an empty stream shows that the record pass gave up before it
  // got that far.
  EXPECT_EQ(captured.messages.str(), "");
}

// The second input has fewer participants than the first, one after two, so a slot left over from
// the first reading would show in the count.
TEST(ParticipantTable, RecordPassStartsAfresh) {
  support::CapturedReporter captured;
  ParticipantTable table(captured.reporter);
  for (const char* bytes : {"A Ann Lee Dr A Bob Tan Dr", "A Cy Do Dr"}) {
    ASSERT_FALSE(support::readBothPasses(table, bytes));
  }
  ASSERT_EQ(table.getSlotCount(), 1);
  EXPECT_EQ(support::describe(table.getParticipant(0)), "A Cy Do Dr");
}

// Places are bumped with no alignment check of their own: across several
// blocks, of both sizes in turn, each participant is aligned and keeps its
// own fields, and a released arena hands out places again.
TEST(ParticipantArena, PlacesAreAlignedAndApartAcrossBlocks) {
  const std::size_t perBlock =
      ParticipantArena::kBlockBytes / ParticipantArena::placeSize<Academic>();
  // Were they all Academic, these would fill three blocks and leave seven over, so the places must
  // cross block boundaries.
  const std::size_t count = 3 * perBlock + 7;
  ParticipantArena arena;
  for (int round = 0; round < 2; ++round) {
    std::vector<ArenaParticipant> made;
    for (std::size_t index = 0; index < count; ++index) {
      ArenaParticipant participant;
      if (index % 2 == 0) {
        participant = arena.make<Student>();
      } else {
        participant = arena.make<Academic>();
      }
      // Each name is the participant's own index. Names are compared only after all participants
      // exist, so a place overlapping a later one would show as a changed name.
      participant->setFirstName(std::to_string(index));
      made.push_back(std::move(participant));
    }
    for (std::size_t index = 0; index < count; ++index) {
      const auto address = reinterpret_cast<std::uintptr_t>(made[index].get());
      ASSERT_EQ(address % ParticipantArena::kPlaceAlign, 0u) << index;
      ASSERT_EQ(made[index]->getFirstName(), std::to_string(index));
    }
    // Participants must be destroyed before their arena is released: it asserts that none is
    // alive, as the death test below shows.
    made.clear();
    arena.release();
  }
}

// The invariants that the code only relies on, which debug builds (the
// asan preset) assert.
TEST(DebugBuildsDeathTest, AssertTheInvariantsTheCodeReliesOn) {
#ifdef NDEBUG
  GTEST_SKIP() << "asserts are off in this build";
#else
  // Each statement runs in a child process, and the last argument must match what it prints to
  // standard error. Here student is still alive when the arena is released.
  EXPECT_DEATH(
      {
        ParticipantArena arena;
        const auto student = arena.make<Student>();
        arena.release();
      },
      "alive == 0");
  // The array has room for the extra token, so the only rule broken is the limit on how many may
  // be asked for together.
  EXPECT_DEATH(
      {
        std::stringbuf source("a b c d");
        TokenReader reader(source);
        std::string_view tokens[TokenReader::kMostTogether + 1];
        reader.nextTokens(tokens, TokenReader::kMostTogether + 1);
      },
      "kMostTogether");
  // One record gives one slot, so index 1 is the first out of range.
  EXPECT_DEATH(
      {
        support::CapturedReporter captured;
        ParticipantTable table(captured.reporter);
        static_cast<void>(support::readBothPasses(table, "A Ann Lee Dr"));
        table.getParticipant(1);
      },
      "index < slotCount");
#endif
}

TEST(Participants, StartWithDefaults) {
  const Academic academic;
  EXPECT_EQ(academic.getFirstName(), "");
  EXPECT_EQ(academic.getLastName(), "");
  EXPECT_EQ(academic.getTitle(), "");
  EXPECT_FALSE(academic.getSkipLetter());
  const Student student;
  EXPECT_EQ(student.getFirstName(), "");
  // The same -1 that a student has when the number in the file cannot be read.
  EXPECT_EQ(student.getStudentNumber(), -1);
  EXPECT_FALSE(student.getSkipLetter());
}

}  // namespace
}  // namespace conference
