#include "platform/windows_letter_judge.h"

#include "platform/refusal.h"

namespace conference::platform {

namespace {

using namespace windows_bits;

bool isLink(const WindowsFileView& view) { return (view.reparseTag & kNameSurrogate) != 0; }

bool isDevice(const WindowsFileView& view) {
  return (view.attributes & kDevice) != 0 || !view.onDisk;
}

// Why view's file takes no letter, or no error. A junction is a directory
// too: its reason is the link.
std::error_code refusalOf(const WindowsFileView& view) {
  if (isLink(view)) return Refusal::kSymbolicLink;
  if ((view.attributes & kDirectory) != 0) return std::make_error_code(std::errc::is_a_directory);
  if (isDevice(view)) return Refusal::kNotRegularFile;
  // Some shares count no links at all: only more than one is other names.
  if (view.links > 1) return Refusal::kOtherNames;
  if ((view.attributes & kReadOnly) != 0) return Refusal::kReadOnly;
  return {};
}

WindowsLetterJudgement refuse(std::error_code reason) {
  return {WindowsLetterStep::kRefuse, reason};
}

}  // namespace

WindowsLetterJudgement judgeWindowsLetter(const WindowsLetterFacts& facts) {
  if (const std::error_code refused = refusalOf(facts.underName)) return refuse(refused);
  if (facts.denied) return {WindowsLetterStep::kSystemsError, {}};
  if ((facts.underName.attributes & kReparsePoint) == 0) return {};
  if (!facts.followed) return {WindowsLetterStep::kOpenFollowing, {}};
  if (!facts.sameFile) return refuse(Refusal::kSymbolicLink);
  if (const std::error_code refused = refusalOf(facts.followedView)) return refuse(refused);
  return {};
}

bool windowsMayRemove(const WindowsFileView& view) {
  return !isLink(view) && (view.attributes & kDirectory) == 0 && !isDevice(view);
}

}  // namespace conference::platform
