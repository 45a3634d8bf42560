#include "reading/token_scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace conference {
namespace {

using Kernel = const char* (*)(const char*);

// Every kernel that this target runs, by name.
std::vector<std::pair<const char*, Kernel>> kernels() {
  std::vector<std::pair<const char*, Kernel>> all{{"word", tokenEndByWords}};
#ifdef __SSE2__
  all.emplace_back("SSE2", tokenEndBySse2);
#endif
  return all;
}

bool separates(unsigned char byte) {
  for (const char c : {' ', '\t', '\n', '\r', '\v', '\f'}) {
    if (byte == static_cast<unsigned char>(c)) return true;
  }
  return false;
}

TEST(TokenScan, TellsWhiteSpaceByteByByte) {
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(isTokenWhiteSpace(static_cast<char>(byte)),
              separates(static_cast<unsigned char>(byte)))
        << byte;
  }
}

// Each byte value in each place of a token run, from starts at every offset
// within a group: the scan stops at the first white space and no other, and
// reads no further than the reach past it (the buffer ends there, which the
// address sanitizer checks).
TEST(TokenScan, EveryKernelStopsAtTheFirstWhiteSpace) {
  for (const auto& [name, kernel] : kernels()) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      for (std::size_t place = 0; place < 40; ++place) {
        for (int byte = 0; byte < 256; ++byte) {
          std::string run(offset, ' ');
          run += std::string(place, 'x') + static_cast<char>(byte) + "yz" + ' ';
          const std::size_t expected =
              offset + (separates(static_cast<unsigned char>(byte)) ? place : place + 3);
          run.resize(expected + kTokenScanReach, '#');
          const std::vector<char> bytes(run.begin(), run.end());
          const char* const end = kernel(bytes.data() + offset);
          ASSERT_EQ(end - bytes.data(), static_cast<std::ptrdiff_t>(expected))
              << name << " offset " << offset << " place " << place << " byte " << byte;
        }
      }
    }
  }
}

}  // namespace
}  // namespace conference
