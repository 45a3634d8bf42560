#ifndef CONFERENCE_LETTERS_TESTS_SUPPORT_RANDOM_H_
#define CONFERENCE_LETTERS_TESTS_SUPPORT_RANDOM_H_

#include <cstddef>
#include <cstdint>

namespace support {

// A small generator of its own, so that generated files are the same with
// every standard library and on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15u + 1) {}

  // A number from 0 to bound - 1; bound must not be 0.
  std::uint32_t below(std::uint32_t bound) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state >> 33) % bound;
  }
  bool chance(std::uint32_t percent) { return below(100) < percent; }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(N)];
  }

 private:
  std::uint64_t state;
};

}  // namespace support

#endif  // CONFERENCE_LETTERS_TESTS_SUPPORT_RANDOM_H_
