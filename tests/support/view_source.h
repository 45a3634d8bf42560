/*
 * Presents existing bytes as a seekable input stream buffer by making them the whole get area, so
 * reading past the end gives end of file without any refill.
 */
#ifndef CONFERENCE_LETTERS_TESTS_SUPPORT_VIEW_SOURCE_H_
#define CONFERENCE_LETTERS_TESTS_SUPPORT_VIEW_SOURCE_H_

#include <ios>
#include <streambuf>
#include <string_view>

namespace support {

// Reads bytes in place, without the copy a stringbuf makes, and seeks as a
// file does. bytes must outlive it.
class ViewSource : public std::streambuf {
 public:
  explicit ViewSource(std::string_view bytes) {
    // The cast only satisfies setg, which takes non-const pointers; no put area is set, so nothing
    // is written through it.
    char* const begin = const_cast<char*>(bytes.data());
    setg(begin, begin, begin + bytes.size());
  }

 protected:
  pos_type seekoff(off_type offset, std::ios_base::seekdir way,
                   std::ios_base::openmode which) override {
    if ((which & std::ios_base::in) == 0) return pos_type(off_type(-1));
    const off_type base = way == std::ios_base::beg   ? 0
                          : way == std::ios_base::cur ? gptr() - eback()
                                                      : egptr() - eback();
    return seekpos(pos_type(base + offset), which);
  }

  pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
    const off_type offset = position;
    // The end itself is a valid position. With 10 bytes and 4 read, -2 from the current position
    // gives 2, 0 from the end gives 10, and 1 past the end fails, leaving the position unchanged.
    if ((which & std::ios_base::in) == 0 || offset < 0 || offset > egptr() - eback()) {
      return pos_type(off_type(-1));
    }
    setg(eback(), eback() + offset, egptr());
    return position;
  }
};

}  // namespace support

#endif  // CONFERENCE_LETTERS_TESTS_SUPPORT_VIEW_SOURCE_H_
