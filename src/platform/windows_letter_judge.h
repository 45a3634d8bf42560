#ifndef CONFERENCE_LETTERS_PLATFORM_WINDOWS_LETTER_JUDGE_H_
#define CONFERENCE_LETTERS_PLATFORM_WINDOWS_LETTER_JUDGE_H_

#include <cstdint>
#include <system_error>

// Windows' rule for what may take a letter that stands under its name
// already. A pure function, compiled and tested on every platform: the
// Windows open gathers what the system says and does what it answers.
namespace conference::platform {

// The file attributes and the reparse tag bit that the rule reads, with
// Windows' own values.
namespace windows_bits {
constexpr std::uint32_t kReadOnly = 0x1;              // FILE_ATTRIBUTE_READONLY
constexpr std::uint32_t kDirectory = 0x10;            // FILE_ATTRIBUTE_DIRECTORY
constexpr std::uint32_t kDevice = 0x40;               // FILE_ATTRIBUTE_DEVICE
constexpr std::uint32_t kReparsePoint = 0x400;        // FILE_ATTRIBUTE_REPARSE_POINT
constexpr std::uint32_t kNameSurrogate = 0x20000000;  // what IsReparseTagNameSurrogate() tests
}  // namespace windows_bits

// What one open of a name showed of the file under it.
struct WindowsFileView {
  std::uint32_t attributes = 0;
  // The reparse tag; 0 for a file that is no reparse point, or where the
  // file system gives no tag (FAT, some shares).
  std::uint32_t reparseTag = 0;
  std::uint32_t links = 1;
  bool onDisk = true;  // GetFileType() said FILE_TYPE_DISK
};

// All that the open of a letter knows of the file under its name so far.
struct WindowsLetterFacts {
  // Whether the open for writing was denied (ERROR_ACCESS_DENIED) and
  // underName is what a look at the name showed instead.
  bool denied = false;
  // The file opened with FILE_FLAG_OPEN_REPARSE_POINT: the name's own.
  WindowsFileView underName;
  // Whether the name was opened again without that flag, through the
  // reparse point's filter; whether that open reached the very file that
  // underName shows; and what it showed.
  bool followed = false;
  bool sameFile = false;
  WindowsFileView followedView;
};

// What the open does next.
enum class WindowsLetterStep {
  kEmpty,          // empty the file through the latest handle and write the letter there
  kOpenFollowing,  // open the name again without FILE_FLAG_OPEN_REPARSE_POINT, and ask again
  kRefuse,         // close what is open and give the reason; the file stays as it is
  kSystemsError,   // give the error of the denied open, Windows' own words
};

struct WindowsLetterJudgement {
  WindowsLetterStep step = WindowsLetterStep::kEmpty;
  std::error_code reason;  // for kRefuse
};

// Judges each step of a letter's open on Windows. Only a name surrogate (a
// symbolic link, a junction, a mount point) is a link; any other reparse
// point (OneDrive's, deduplication's, WOF's, ProjFS's) is written through
// its filter.
// Returns kRefuse with Refusal::kSymbolicLink for a name surrogate, then
// std::errc::is_a_directory for a directory, Refusal::kNotRegularFile for
// anything but a file on disk, Refusal::kOtherNames for more than one
// link, Refusal::kReadOnly for a read-only file.
// Returns kSystemsError for a denied open whose look found none of these.
// Returns kOpenFollowing for any other reparse point not yet followed.
// Returns kRefuse with Refusal::kSymbolicLink when the second open reached
// another file, and the reasons above for what it reached.
// Returns kEmpty for anything else.
WindowsLetterJudgement judgeWindowsLetter(const WindowsLetterFacts& facts);

// Returns whether the file that view shows may be removed as the letter
// that was opened: anything but a link, a directory or a device.
bool windowsMayRemove(const WindowsFileView& view);

}  // namespace conference::platform

#endif  // CONFERENCE_LETTERS_PLATFORM_WINDOWS_LETTER_JUDGE_H_
