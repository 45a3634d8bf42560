#include "reading/utf16_scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace conference {
namespace {

using Copy = bool (*)(const unsigned char*, char*);

struct Kernel {
  const char* name;
  std::size_t units;
  Copy little;
  Copy big;
};

template <typename Group>
Kernel kernelOf(const char* name) {
  return {name, Group::kUnits, Group::template copy<Utf16ByteOrder::kLittleEndian>,
          Group::template copy<Utf16ByteOrder::kBigEndian>};
}

// Every kernel that this target runs.
std::vector<Kernel> kernels() {
  std::vector<Kernel> all{kernelOf<Utf16WordGroup>("word")};
#ifdef __SSE2__
  all.push_back(kernelOf<Utf16Sse2Group>("SSE2"));
#endif
  return all;
}

// Every unit below 0x200, and every high byte with a low byte that is ASCII
// and one that is not: each bit that may make a unit other than ASCII.
std::vector<std::uint16_t> probes() {
  std::vector<std::uint16_t> all;
  for (unsigned unit = 0; unit < 0x200; ++unit) all.push_back(static_cast<std::uint16_t>(unit));
  for (unsigned high = 2; high < 0x100; ++high) {
    all.push_back(static_cast<std::uint16_t>(high << 8 | 0x41));
    all.push_back(static_cast<std::uint16_t>(high << 8 | 0xC1));
  }
  return all;
}

// Each probe at each place of a group of ASCII units that differ from place
// to place: the kernel copies the low bytes when all are below U+0080, else
// writes nothing and says so. The group and the copy each fill a buffer of
// their own size, so the address sanitizer sees any access beyond them.
TEST(Utf16Scan, EveryKernelCopiesAGroupOnlyWhenAllOfItIsAscii) {
  for (const Kernel& kernel : kernels()) {
    for (const bool little : {true, false}) {
      for (std::size_t place = 0; place < kernel.units; ++place) {
        for (const std::uint16_t probe : probes()) {
          std::vector<std::uint16_t> units;
          for (std::size_t i = 0; i < kernel.units; ++i) {
            units.push_back(static_cast<std::uint16_t>((i * 37 + 0x7F) % 0x80));
          }
          units[place] = probe;
          std::vector<unsigned char> bytes;
          for (const std::uint16_t unit : units) {
            const auto high = static_cast<unsigned char>(unit >> 8);
            const auto low = static_cast<unsigned char>(unit & 0xFF);
            bytes.insert(bytes.end(), {little ? low : high, little ? high : low});
          }
          std::vector<char> out(kernel.units, '#');
          const bool ascii = probe < 0x80;
          std::vector<char> expected(kernel.units, '#');
          if (ascii) expected.assign(units.begin(), units.end());
          ASSERT_EQ((little ? kernel.little : kernel.big)(bytes.data(), out.data()), ascii)
              << kernel.name << (little ? " little" : " big") << " endian, unit " << probe << " at "
              << place;
          ASSERT_EQ(out, expected) << kernel.name << (little ? " little" : " big")
                                   << " endian, unit " << probe << " at " << place;
        }
      }
    }
  }
}

}  // namespace
}  // namespace conference
