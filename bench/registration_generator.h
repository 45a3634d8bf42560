#ifndef CONFERENCE_LETTERS_BENCH_REGISTRATION_GENERATOR_H_
#define CONFERENCE_LETTERS_BENCH_REGISTRATION_GENERATOR_H_

#include <cstdint>
#include <string>

namespace bench {

enum class Marks {
  kSome,  // about 5% of the participants marked with S
  kAll,   // every participant followed by an S record: no letters
};

// A registration file of count participants, the same for the same
// arguments everywhere: about two thirds academics and one third students,
// with unique names (so one letter each), names and titles of at most 15
// bytes, and a P record and a bad tag every 10,000 participants.
std::string generateRegistration(std::uint32_t count, Marks marks);

// registration, which must be ASCII as generateRegistration() makes it,
// saved as UTF-16 little endian with CR LF line ends, after the byte order
// mark FF FE: as Windows editors save a text file in "Unicode".
std::string toUtf16LittleEndianCrLf(const std::string& registration);

}  // namespace bench

#endif  // CONFERENCE_LETTERS_BENCH_REGISTRATION_GENERATOR_H_
