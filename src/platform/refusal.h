#ifndef CONFERENCE_LETTERS_PLATFORM_REFUSAL_H_
#define CONFERENCE_LETTERS_PLATFORM_REFUSAL_H_

#include <system_error>
#include <type_traits>

namespace conference::platform {

// Why the program itself refuses a file, where the system would not say:
// error codes of their own category, so that they travel and are shown as
// the system's errors are. Each says its own reason.
enum class Refusal {
  kSlash = 1,         // "/" would put the letter in another folder
  kBackslash,         // so would "\" on Windows
  kNulByte,           // the name would be cut short at it
  kControlCharacter,  // below 0x20: it could rewrite a terminal that lists the folder
  kDeviceName,        // a name that Windows takes for a device
  kNotRegularFile,    // a file to read that is not a regular file
  kSymbolicLink,      // a letter's name that holds a link: it would write elsewhere
  kOtherNames,        // a letter's file with other names: it would rewrite them too
  kOthersLink,        // a link to read that neither the user nor the folder's owner made
  kReadOnly,          // a letter's file that Windows marks read-only
  kOthersLinkOnWay,   // such a link on the way to the file to read
  kSharedHardLink,    // a file to read of other names, in a folder where others make names
  // The first of the codes that carry a character that Windows file names
  // cannot hold, see windowsCharacterRefusal().
  kWindowsCharacter = 0x100,
  // The first of the codes that carry a character that the folder's file
  // system refused, see unheldCharacterRefusal().
  kUnheldCharacter = 0x200,
};

const std::error_category& refusalCategory();

inline std::error_code make_error_code(Refusal refusal) {
  return {static_cast<int>(refusal), refusalCategory()};
}

// The refusal of a name that holds c, one of : * ? " < > |, which Windows
// file names cannot hold; its text names c.
inline std::error_code windowsCharacterRefusal(char c) {
  return {static_cast<int>(Refusal::kWindowsCharacter) + static_cast<unsigned char>(c),
          refusalCategory()};
}

// The refusal of a name that holds c, one of \ : * ? " < > |, for a folder
// whose file system refused it; its text names c.
inline std::error_code unheldCharacterRefusal(char c) {
  return {static_cast<int>(Refusal::kUnheldCharacter) + static_cast<unsigned char>(c),
          refusalCategory()};
}

}  // namespace conference::platform

template <>
struct std::is_error_code_enum<conference::platform::Refusal> : std::true_type {};

#endif  // CONFERENCE_LETTERS_PLATFORM_REFUSAL_H_
