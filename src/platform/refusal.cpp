/*
 * Gives the program's own refusals a std::error_category, where a std::error_code made from a
 * Refusal finds its text. The header's functions put a reason, or a base plus a character, into
 * the code's integer, and message() takes it apart again, so both must change together. The
 * category itself holds no state.
 */
#include "platform/refusal.h"

#include <string>

namespace conference::platform {

namespace {

class RefusalCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "refusal"; }

  std::string message(int code) const override {
    const int windowsCharacter = static_cast<int>(Refusal::kWindowsCharacter);
    // A colon (0x3A) arrives as 0x13A and comes out as the character again. The bare base and
    // bytes from 0x80 up fall through to the plain text at the end.
    if (code > windowsCharacter && code < windowsCharacter + 0x80) {
      return "Windows file names cannot hold \"" +
             std::string(1, static_cast<char>(code - windowsCharacter)) + "\"";
    }
    const int unheldCharacter = static_cast<int>(Refusal::kUnheldCharacter);
    // This range starts at 0x201, past 0x17F where the one above ends, so no code fits both.
    if (code > unheldCharacter && code < unheldCharacter + 0x80) {
      return "the file system here cannot hold '" +
             std::string(1, static_cast<char>(code - unheldCharacter)) + "' in a name";
    }
    switch (static_cast<Refusal>(code)) {
      case Refusal::kSlash:
        return "the name holds \"/\", which would put the letter in another folder";
      case Refusal::kBackslash:
        return "the name holds \"\\\", which would put the letter in another folder";
      case Refusal::kNulByte:
        return "the name holds a NUL byte";
      case Refusal::kControlCharacter:
        return "the name holds a control character";
      case Refusal::kDeviceName:
        return "Windows reserves the name for a device";
      case Refusal::kNotRegularFile:
        return "not a regular file";
      case Refusal::kSymbolicLink:
        return "the name is a symbolic link";
      case Refusal::kOtherNames:
        return "the file has other names";
      case Refusal::kOthersLink:
        return "the name is a symbolic link owned by another user";
      case Refusal::kReadOnly:
        return "the file is read-only";
      case Refusal::kOthersLinkOnWay:
        return "a symbolic link on the way to the file is owned by another user";
      case Refusal::kSharedHardLink:
        return "the file has other names, and others may write to its folder";
      case Refusal::kWindowsCharacter:
      case Refusal::kUnheldCharacter:
        break;
    }
    return "refused";
  }
};

}  // namespace

const std::error_category& refusalCategory() {
  // Error categories compare by address, so equal codes must share this one object, built on the
  // first call.
  static const RefusalCategory category;
  return category;
}

}  // namespace conference::platform
