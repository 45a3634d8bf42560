#ifndef CONFERENCE_LETTERS_TEXT_DECIMAL_H_
#define CONFERENCE_LETTERS_TEXT_DECIMAL_H_

#include <charconv>
#include <cstddef>
#include <string_view>

namespace conference {

// The decimal form of an integer, held in storage of its own: for a line or
// a letter that needs a number without allocating.
class Decimal {
 public:
  template <typename Integer>
  explicit Decimal(Integer number)
      : size(static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr -
                                      digits)) {}

  // Valid while this object is.
  std::string_view view() const { return {digits, size}; }

 private:
  char digits[24] = {};  // room to spare beyond the 20 digits and sign of 64 bits
  std::size_t size;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_TEXT_DECIMAL_H_
