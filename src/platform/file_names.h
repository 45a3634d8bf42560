#ifndef CONFERENCE_LETTERS_PLATFORM_FILE_NAMES_H_
#define CONFERENCE_LETTERS_PLATFORM_FILE_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "text/short_word.h"

// The rules for names of files in the current folder. Pure functions,
// compiled and tested on every platform, whichever one applies them.
namespace conference::platform {

namespace detail {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// Whether marks(word) has a high bit set for some word of eight bytes of
// name; a name shorter than eight is padded with "A", which no mark takes.
template <typename Marks>
inline bool anyWordMarked(std::string_view name, Marks marks) {
  const std::size_t size = name.size();
  if (size < 8) {
    std::uint64_t word = kOnes * 'A';
    if (size > 0) std::memcpy(&word, name.data(), size);
    return (marks(word) & kHighs) != 0;
  }
  for (std::size_t at = 0; at + 8 < size; at += 8) {
    if ((marks(loadWord<std::uint64_t>(name.data() + at)) & kHighs) != 0) return true;
  }
  // The last eight bytes, some of them checked already.
  return (marks(loadWord<std::uint64_t>(name.data() + size - 8)) & kHighs) != 0;
}

// High bits where a byte is below 0x20 or is "/", and stray ones only where
// one is.
constexpr std::uint64_t lowOrSlashMarks(std::uint64_t word) {
  const std::uint64_t slashes = word ^ (kOnes * '/');
  return ((word - kOnes * 0x20) & ~word) | ((slashes - kOnes) & ~slashes);
}

}  // namespace detail

// The quick filter of nameRefusal(), eight bytes a round.
// Returns false only when nameRuleRefusal() finds nothing in name.
// May return true for a name that the rule takes.
// Inline and without a branch per byte, as every letter asks: nearly every
// name is ASCII without a byte below 0x20 or "/". Only one that is not is
// looked at again for 0xC2, the lead byte of a C1 control.
inline bool mayBeRefused(std::string_view name) {
  using detail::kOnes;
  if (!detail::anyWordMarked(
          name, [](std::uint64_t word) { return detail::lowOrSlashMarks(word) | word; })) {
    return false;
  }
  return detail::anyWordMarked(name, [](std::uint64_t word) {
    const std::uint64_t leads = word ^ (kOnes * 0xC2);
    return detail::lowOrSlashMarks(word) | ((leads - kOnes) & ~leads);
  });
}

// The rule of nameRefusal(), byte by byte.
std::error_code nameRuleRefusal(std::string_view name);

// Why no system may take this name for a file of the current folder,
// judged on its bytes as POSIX opens them. The first refused byte decides.
// Returns Refusal::kSlash for "/": it would put the file in another folder.
// Returns Refusal::kNulByte for NUL: it would cut the name short.
// Returns Refusal::kControlCharacter for another byte below 0x20, or for a
// C1 control in UTF-8 (C2 80 to C2 9F). Either could rewrite a terminal
// that lists the folder, and no person types one.
// Returns no error for any other name.
inline std::error_code nameRefusal(std::string_view name) {
  return mayBeRefused(name) ? nameRuleRefusal(name) : std::error_code();
}

// Why Windows may not take name, in UTF-16 as it opens it, for a file of
// the current folder. It judges characters, not bytes: in a double-byte
// code page, the second byte of a character may be that of \ or |.
// The first refused character decides, before the name as a whole.
// Returns nameRefusal()'s reasons, a C1 control being U+0080 to U+009F.
// Returns Refusal::kBackslash for \.
// Returns windowsCharacterRefusal() for one of : * ? " < > |.
// Returns Refusal::kDeviceName for a device name (isReservedDeviceName()).
// Returns no error for any other name.
std::error_code windowsNameRefusal(std::u16string_view name);

// windowsNameRefusal() of the name that pieces make, joined, for a name too
// long for any folder. Judges its bytes, without joining or converting it.
// Exact for UTF-8: every refused character is ASCII or a C1 control, and a
// device name ends at the first dot.
// Judges each byte of another code page as the character of its value.
std::error_code windowsNameRefusal(std::initializer_list<std::string_view> pieces);

// The reason to give for a create of name that the system failed with
// failure, where the folder's file system may not hold a character of it.
// Returns unheldCharacterRefusal() of the first of \ : * ? " < > | in name
// when failure is one by which exFAT, FAT or a Windows share refuses one:
// ENOENT, EINVAL, or EPERM (FUSE's FAT).
// Returns failure itself for any other failure or name.
// A folder gone from under the run fails every name with ENOENT, such a
// name then with this reason.
std::error_code unheldNameRefusal(std::string_view name, std::error_code failure);

// Whether Windows takes a file of this name (in UTF-16) for a device.
// Looks at what comes before the first dot, in any case of ASCII.
// Devices: CON, PRN, AUX, NUL, CONIN$ and CONOUT$.
// Devices too: COM and LPT with 1 to 9, or with a superscript 1, 2 or 3.
// COM0 and LPT0 are files.
bool isReservedDeviceName(std::u16string_view name);

// Whether a file called name may be the one a person meant to call wanted,
// when wanted is missing. Explorer hides extensions, so a file renamed to
// "participants.txt" is often "participants.txt.txt".
// Compares ASCII letters without regard to case.
// Returns true for wanted in another case (on POSIX a different file).
// Returns true for wanted, a dot and an extension of one byte or more, no dot.
// Returns false for wanted itself and for any other name.
bool isLookAlike(std::string_view name, std::string_view wanted);

// Returns the first of names, in byte order, that isLookAlike() of wanted.
// Returns an empty view when none is; else a view of an element of names.
std::string_view firstLookAlike(const std::vector<std::string>& names, std::string_view wanted);

}  // namespace conference::platform

#endif  // CONFERENCE_LETTERS_PLATFORM_FILE_NAMES_H_
