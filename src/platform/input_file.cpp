#include <cstdio>
#include <ios>

#include "platform/platform.h"

// What a stream buffer over the system's reads does, the same on every
// platform; the calls themselves are in each platform's source.
namespace conference::platform {

std::streamsize InputFile::xsgetn(char* out, std::streamsize size) {
  std::streamsize got = 0;
  if (size > 0 && gptr() != egptr()) {
    *out = *gptr();
    gbump(1);
    got = 1;
  }
  while (got < size) {
    const std::size_t read = readOnce(out + got, static_cast<std::size_t>(size - got));
    if (read == 0) break;
    got += static_cast<std::streamsize>(read);
  }
  return got;
}

InputFile::int_type InputFile::underflow() {
  if (xsgetn(&peeked, 1) != 1) return traits_type::eof();
  setg(&peeked, &peeked, &peeked + 1);
  return traits_type::to_int_type(peeked);
}

InputFile::pos_type InputFile::seekoff(off_type offset, std::ios_base::seekdir way,
                                       std::ios_base::openmode which) {
  if ((which & std::ios_base::in) == 0) return pos_type(off_type(-1));
  // A byte read ahead is given back first.
  if (way == std::ios_base::cur) offset -= egptr() - gptr();
  setg(nullptr, nullptr, nullptr);
  // Both systems' seeks take the C library's directions.
  const int whence = way == std::ios_base::beg   ? SEEK_SET
                     : way == std::ios_base::cur ? SEEK_CUR
                                                 : SEEK_END;
  return pos_type(static_cast<off_type>(seekSystem(offset, whence)));
}

InputFile::pos_type InputFile::seekpos(pos_type position, std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios_base::beg, which);
}

}  // namespace conference::platform
