#ifndef CONFERENCE_LETTERS_PLATFORM_REFUSAL_H_
#define CONFERENCE_LETTERS_PLATFORM_REFUSAL_H_

#include <system_error>
#include <type_traits>

namespace conference {

// Why the program itself refuses a file, where the system would not say:
// error codes of their own category, so that they travel and are shown as
// the system's errors are.
enum class Refusal {
  kForbiddenCharacter = 1,  // a name that could leave the folder or name another file
  kDeviceName,              // a name that Windows takes for a device
  kNotRegularFile,          // a file to read that is not a regular file
};

const std::error_category& refusalCategory();

inline std::error_code make_error_code(Refusal refusal) {
  return {static_cast<int>(refusal), refusalCategory()};
}

}  // namespace conference

template <>
struct std::is_error_code_enum<conference::Refusal> : std::true_type {};

#endif  // CONFERENCE_LETTERS_PLATFORM_REFUSAL_H_
