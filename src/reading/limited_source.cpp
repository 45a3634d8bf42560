#include "reading/limited_source.h"

#include <algorithm>
#include <ios>
#include <new>

namespace conference {

LimitedSource::LimitedSource(std::streambuf& source, std::uint64_t limit)
    : source(source), remaining(limit) {}

std::size_t LimitedSource::read(char* out, std::size_t size) {
  const auto wanted = static_cast<std::streamsize>(std::min<std::uint64_t>(size, remaining));
  if (wanted <= 0) return 0;
  std::streamsize got = 0;
  // A file stream's buffer throws when the read itself fails (a directory,
  // a device error); that must end the input, not the program.
  try {
    got = source.sgetn(out, wanted);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::system_error& thrown) {
    failure = thrown.code();
    return 0;
  } catch (...) {
    failure = std::make_error_code(std::errc::io_error);
    return 0;
  }
  if (got <= 0) return 0;
  remaining -= static_cast<std::uint64_t>(got);
  return static_cast<std::size_t>(got);
}

}  // namespace conference
