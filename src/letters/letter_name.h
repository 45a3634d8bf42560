#ifndef CONFERENCE_LETTERS_LETTERS_LETTER_NAME_H_
#define CONFERENCE_LETTERS_LETTERS_LETTER_NAME_H_

#include <array>
#include <cstddef>
#include <string_view>

namespace conference {

// The name of the letter of firstName and lastName, as the pieces that,
// joined, make it: firstName "." lastName ".txt". The views refer to the
// arguments and to literals.
inline std::array<std::string_view, 4> letterName(std::string_view firstName,
                                                  std::string_view lastName) {
  return {firstName, ".", lastName, ".txt"};
}

// The bytes that letterName() adds to the two names.
inline constexpr std::size_t kLetterNameAddedBytes = 5;

}  // namespace conference

#endif  // CONFERENCE_LETTERS_LETTERS_LETTER_NAME_H_
