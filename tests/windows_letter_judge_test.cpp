/*
 * Checks the rules that decide what to do with a letter's file on Windows, using facts built in
 * memory instead of real files. Small helpers fill in what an open, a denied open or a second,
 * following open would have found, and each table row pairs such facts with the expected step and
 * reason. A file may be taken at once, refused, opened again through its reparse point, or left to
 * the system's error. A last test applies the same kind of view to removal by name.
 */
#include "platform/windows_letter_judge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <system_error>

#include "platform/refusal.h"
#include "support/named_case.h"

namespace conference {
namespace {

using platform::WindowsFileView;
using platform::WindowsLetterFacts;
using platform::WindowsLetterStep;
using namespace platform::windows_bits;

// Reparse tags as Windows defines them.
constexpr std::uint32_t kSymlinkTag = 0xA000000C;    // IO_REPARSE_TAG_SYMLINK
constexpr std::uint32_t kJunctionTag = 0xA0000003;   // IO_REPARSE_TAG_MOUNT_POINT
// The two tags above have the bit 0x20000000, with which Windows marks a name surrogate, a reparse
// point that stands for another name. The tags from here on lack it: they belong to files whose
// content is stored in a special way.
constexpr std::uint32_t kCloudTag = 0x9000601A;      // IO_REPARSE_TAG_CLOUD_6, OneDrive's
constexpr std::uint32_t kDedupTag = 0x80000013;      // IO_REPARSE_TAG_DEDUP
constexpr std::uint32_t kWofTag = 0x80000017;        // IO_REPARSE_TAG_WOF, compact /EXE
constexpr std::uint32_t kProjectedTag = 0x9000001C;  // IO_REPARSE_TAG_PROJFS
constexpr std::uint32_t kArchive = 0x20;  // FILE_ATTRIBUTE_ARCHIVE, which changes nothing

// The defaults describe an ordinary file with no tag, one link and a place on disk, so a row
// spells out only what sets it apart.
WindowsFileView view(std::uint32_t attributes, std::uint32_t tag = 0, std::uint32_t links = 1,
                     bool onDisk = true) {
  WindowsFileView v;
  v.attributes = attributes;
  v.reparseTag = tag;
  v.links = links;
  v.onDisk = onDisk;
  return v;
}

WindowsFileView reparse(std::uint32_t tag) { return view(kArchive | kReparsePoint, tag); }

struct JudgeCase : support::NamedCase {
  WindowsLetterFacts facts;
  WindowsLetterStep step;
  // Stays an empty error code in rows with another step, and the test compares it there too, so a
  // reason given without a refusal fails.
  std::error_code reason;  // for kRefuse
};

// Facts after the first open alone; denied and followed build on it and add their own.
JudgeCase opened(const char* name, WindowsFileView underName, WindowsLetterStep step,
                 std::error_code reason = {}) {
  JudgeCase c{name, {}, step, reason};
  c.facts.underName = underName;
  return c;
}

// Here the view comes from looking at the name, since the open itself gave no file.
JudgeCase denied(const char* name, WindowsFileView underName, WindowsLetterStep step,
                 std::error_code reason = {}) {
  JudgeCase c = opened(name, underName, step, reason);
  c.facts.denied = true;
  return c;
}

// Facts after the second open: sameFile says whether it reached the file seen under the name, and
// followedView is what it found there.
JudgeCase followed(const char* name, WindowsFileView underName, bool sameFile,
                   WindowsFileView followedView, WindowsLetterStep step,
                   std::error_code reason = {}) {
  JudgeCase c = opened(name, underName, step, reason);
  c.facts.followed = true;
  c.facts.sameFile = sameFile;
  c.facts.followedView = followedView;
  return c;
}

class WindowsLetterJudge : public testing::TestWithParam<JudgeCase> {};

TEST_P(WindowsLetterJudge, TakesOnlyAFileOfOneNameAndFollowsOnlyWhatIsNoLink) {
  const JudgeCase& c = GetParam();
  const platform::WindowsLetterJudgement judgement = platform::judgeWindowsLetter(c.facts);
  EXPECT_EQ(judgement.step, c.step);
  EXPECT_EQ(judgement.reason, c.reason);
}

const std::error_code kIsADirectory = std::make_error_code(std::errc::is_a_directory);
constexpr WindowsLetterStep kEmpty = WindowsLetterStep::kEmpty;
constexpr WindowsLetterStep kFollow = WindowsLetterStep::kOpenFollowing;
constexpr WindowsLetterStep kRefuse = WindowsLetterStep::kRefuse;
constexpr WindowsLetterStep kSystems = WindowsLetterStep::kSystemsError;

// A junction has the directory bit as well, yet is refused as a link, so the link rule comes
// before the directory rule. An unknown or harmless tag asks for a second open, and its outcome is
// final: a OneDrive file that still shows its cloud tag is then taken, not followed again.
// Reaching another file is refused even if that file is plain. After a denied open, a view that
// explains the denial gives a refusal, and one that does not gives kSystems, even for a cloud tag
// that would otherwise be followed.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsLetterJudge,
    testing::Values(
        opened("PlainFile", view(kArchive), kEmpty),
        // A share that counts no links.
        opened("NoLinksCounted", view(kArchive, 0, 0), kEmpty),
        opened("HardLink", view(kArchive, 0, 2), kRefuse, platform::Refusal::kOtherNames),
        opened("ReadOnly", view(kReadOnly), kRefuse, platform::Refusal::kReadOnly),
        opened("Folder", view(kDirectory), kRefuse, kIsADirectory),
        opened("Device", view(kDevice), kRefuse, platform::Refusal::kNotRegularFile),
        opened("NotOnDisk", view(kArchive, 0, 1, false), kRefuse,
               platform::Refusal::kNotRegularFile),
        opened("SymbolicLink", reparse(kSymlinkTag), kRefuse, platform::Refusal::kSymbolicLink),
        opened("Junction", view(kDirectory | kReparsePoint, kJunctionTag), kRefuse,
               platform::Refusal::kSymbolicLink),
        opened("OneDriveFile", reparse(kCloudTag), kFollow),
        opened("DeduplicatedFile", reparse(kDedupTag), kFollow),
        opened("CompressedFile", reparse(kWofTag), kFollow),
        opened("ProjectedFile", reparse(kProjectedTag), kFollow),
        // A file system that gives no tag, though the file is a reparse
        // point: the second open shows whether the name leads elsewhere.
        opened("ReparsePointWithoutTag", view(kReparsePoint), kFollow),
        followed("OneDriveFileReopened", reparse(kCloudTag), true, reparse(kCloudTag), kEmpty),
        followed("ReopenedElsewhere", reparse(kCloudTag), false, view(kArchive), kRefuse,
                 platform::Refusal::kSymbolicLink),
        followed("ReopenedAsALink", reparse(kCloudTag), true, reparse(kSymlinkTag), kRefuse,
                 platform::Refusal::kSymbolicLink),
        followed("ReopenedWithOtherNames", reparse(kDedupTag), true, view(kArchive, 0, 3), kRefuse,
                 platform::Refusal::kOtherNames),
        followed("ReopenedReadOnly", reparse(kCloudTag), true, view(kReadOnly | kReparsePoint),
                 kRefuse, platform::Refusal::kReadOnly),
        // What a look at the name shows after a denied open.
        denied("DeniedFolder", view(kDirectory), kRefuse, kIsADirectory),
        denied("DeniedDirectoryLink", view(kDirectory | kReparsePoint, kSymlinkTag), kRefuse,
               platform::Refusal::kSymbolicLink),
        denied("DeniedReadOnly", view(kReadOnly | kArchive), kRefuse, platform::Refusal::kReadOnly),
        denied("DeniedPlainFile", view(kArchive), kSystems),
        denied("DeniedOneDriveFile", reparse(kCloudTag), kSystems)),
    support::caseName);

// Removal by name follows the same rule of what is a link.
TEST(WindowsLetterJudge, RemovesAnythingButALinkADirectoryOrADevice) {
  EXPECT_TRUE(platform::windowsMayRemove(view(kArchive)));
  EXPECT_TRUE(platform::windowsMayRemove(reparse(kCloudTag)));
  EXPECT_TRUE(platform::windowsMayRemove(reparse(kWofTag)));
  // A second hard link bars taking the file but not removing it, since removal takes away just
  // this one name.
  EXPECT_TRUE(platform::windowsMayRemove(view(kArchive, 0, 2)));
  EXPECT_FALSE(platform::windowsMayRemove(reparse(kSymlinkTag)));
  // Either bit would do to refuse a junction; the next line checks the directory bit alone.
  EXPECT_FALSE(platform::windowsMayRemove(view(kDirectory | kReparsePoint, kJunctionTag)));
  EXPECT_FALSE(platform::windowsMayRemove(view(kDirectory)));
  EXPECT_FALSE(platform::windowsMayRemove(view(kDevice)));
  // The attributes are those of a plain file, so onDisk by itself must be enough to refuse.
  EXPECT_FALSE(platform::windowsMayRemove(view(kArchive, 0, 1, false)));
}

}  // namespace
}  // namespace conference
