#ifndef CONFERENCE_LETTERS_READING_LIMITED_SOURCE_H_
#define CONFERENCE_LETTERS_READING_LIMITED_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <system_error>

namespace conference {

// At most a given number of bytes of another buffer, read from where it
// stands. A read that fails ends the input instead of throwing, and its
// reason is remembered; only std::bad_alloc goes through. source must
// outlive this object.
class LimitedSource {
 public:
  LimitedSource(std::streambuf& source, std::uint64_t limit);
  LimitedSource(const LimitedSource&) = delete;
  LimitedSource& operator=(const LimitedSource&) = delete;

  // Reads up to size bytes into out. Returns how many it read: 0 at the end
  // of the source or of the limit, or when the read failed.
  std::size_t read(char* out, std::size_t size);

  // Whether a read of the source failed, as opposed to reaching its end.
  bool failed() const { return static_cast<bool>(failure); }

  // Why the read failed, or no error.
  std::error_code error() const { return failure; }

 private:
  std::streambuf& source;
  std::uint64_t remaining;
  std::error_code failure;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_READING_LIMITED_SOURCE_H_
