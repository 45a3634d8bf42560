#ifndef CONFERENCE_LETTERS_TEXT_HELD_TEXT_H_
#define CONFERENCE_LETTERS_TEXT_HELD_TEXT_H_

#include <cstddef>
#include <memory>
#include <string_view>

#include "text/byte_copy.h"

namespace conference {

// A text of its own, as a participant's field: up to kInline bytes, as
// names and titles nearly all are, held in the object, longer ones on the
// heap. Setting a short one is a few inline moves, where std::string's
// assign and append are calls that end in a memcpy call. Owns its bytes;
// not copyable.
class HeldText {
 public:
  static constexpr std::size_t kInline = 16;

  // cppcheck-suppress uninitMemberVar
  HeldText() = default;
  HeldText(const HeldText&) = delete;
  HeldText& operator=(const HeldText&) = delete;

  // Makes this hold text, which may be a view of this text itself. Throws
  // std::bad_alloc for a text longer than kInline, leaving this as it was.
  void assign(std::string_view text);

  // The text held, valid until the next assign() or the end of this.
  std::string_view view() const { return {outside ? outside.get() : inside, size}; }

 private:
  // assign() where the text or the one it replaces is long.
  void assignOutside(std::string_view text);

  std::unique_ptr<char[]> outside;  // the bytes of a long text, else empty
  std::size_t size = 0;
  // Left unset by the constructor, which costs a participant's three fields
  // their zeroing: only the first size bytes are ever read.
  char inside[kInline];
};

inline void HeldText::assign(std::string_view text) {
  if (text.size() <= kInline && outside == nullptr) {
    // The text may be a view of inside, which then starts at or after
    // inside: copyShortBytes() allows that.
    copyShortBytes(inside, text);
    size = text.size();
    return;
  }
  assignOutside(text);
}

}  // namespace conference

#endif  // CONFERENCE_LETTERS_TEXT_HELD_TEXT_H_
