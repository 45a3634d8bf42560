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

// The quick filter of nameRefusal(): false only when nameRuleRefusal()
// finds nothing in name; it may say true for a name that the rule takes.
// Eight bytes a round, without a branch per byte, and inline, as every
// letter asks: nearly every name is ASCII without a byte below 0x20 or "/",
// and only one that is not is looked at again for 0xC2, the lead byte of a
// C1 control.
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

// Why a file of this name may be made in the current folder on no system,
// judged on its bytes as POSIX opens them: Refusal::kSlash for "/" (it would
// put the file in another folder), Refusal::kNulByte for NUL (it would cut
// the name short), Refusal::kControlCharacter for any other byte below 0x20
// and for a C1 control in UTF-8, C2 80 to C2 9F (either could rewrite a
// terminal that lists the folder, and no person types one). The first such
// byte decides; no error when there is none.
inline std::error_code nameRefusal(std::string_view name) {
  return mayBeRefused(name) ? nameRuleRefusal(name) : std::error_code();
}

// Why Windows may not take name, in UTF-16 as Windows opens it, for a file
// of the current folder: the reasons of nameRefusal() for its characters
// (a C1 control being one of U+0080 to U+009F),
// Refusal::kBackslash for \, windowsCharacterRefusal() for one of
// : * ? " < > |, then Refusal::kDeviceName for a device name; no error when
// it may. Characters, not bytes: in a double-byte code page the second byte
// of one character may be that of \ or |.
std::error_code windowsNameRefusal(std::u16string_view name);

// windowsNameRefusal() of the name that pieces make, joined, judged on its
// bytes without joining or converting it: exact for UTF-8, since every
// character that it refuses is ASCII or a C1 control and a device name ends
// at the first dot. In a name of another code page, each byte is judged as
// the character of its own value. For names too long for any folder.
std::error_code windowsNameRefusal(std::initializer_list<std::string_view> pieces);

// Whether Windows takes a file of this name (in UTF-16) for a device,
// whatever its extension: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1 to COM9
// and LPT1 to LPT9, and COM and LPT with a superscript 1, 2 or 3, in any
// case, before the first dot. COM0 and LPT0 are files.
bool isReservedDeviceName(std::u16string_view name);

// Whether a file called name may be the one a person meant to call wanted,
// when wanted is missing: Explorer hides extensions, so a file renamed to
// "participants.txt" is often "participants.txt.txt". It is, when name is
// not wanted itself and, with ASCII letters compared without regard to
// case, is either wanted (on POSIX a different file) or wanted, a dot and
// one more extension: at least one byte, none of them a dot.
bool isLookAlike(std::string_view name, std::string_view wanted);

// The first of names, in byte order, that isLookAlike() of wanted, or an
// empty view when none is. The view is of an element of names.
std::string_view firstLookAlike(const std::vector<std::string>& names, std::string_view wanted);

}  // namespace conference::platform

#endif  // CONFERENCE_LETTERS_PLATFORM_FILE_NAMES_H_
