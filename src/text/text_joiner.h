#ifndef CONFERENCE_LETTERS_TEXT_TEXT_JOINER_H_
#define CONFERENCE_LETTERS_TEXT_TEXT_JOINER_H_

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "text/byte_copy.h"

namespace conference {

// Joins byte strings into storage that it keeps, so that once the storage
// has grown to the longest result, joining allocates nothing and costs one
// copy of each piece.
class TextJoiner {
 public:
  TextJoiner() = default;
  TextJoiner(const TextJoiner&) = delete;
  TextJoiner& operator=(const TextJoiner&) = delete;

  // Returns the pieces (anything a std::string_view can be made of) joined
  // in order, followed in memory by a NUL that the view does not include, so
  // that data() may be passed as a C string. The view refers to this
  // joiner's storage and stays valid until the next join(); no piece may
  // refer to that storage.
  template <typename... Pieces>
  std::string_view join(const Pieces&... pieces) {
    // Inline, so that the sizes of literal pieces are known when copying.
    const std::size_t size = (std::string_view(pieces).size() + ... + 0);
    char* out = prepare(size);
    ((out = copyBytes(out, std::string_view(pieces))), ...);
    return std::string_view(storage.data(), size);
  }

 private:
  // Makes room for size bytes and the NUL after them, writes the NUL, and
  // returns where the bytes go.
  char* prepare(std::size_t size);

  std::string storage;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_TEXT_TEXT_JOINER_H_
