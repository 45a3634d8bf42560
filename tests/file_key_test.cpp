#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "support/named_case.h"

namespace conference {
namespace {

// Where two names are one file.
enum SameFile { kNeverSameFile, kSameFileOnWindows, kSameFileEverywhere };

struct KeyCase : support::NamedCase {
  std::string first;
  std::string second;
  SameFile sameFile;
  unsigned codePage = 0;  // the ANSI code page the case needs on Windows; 0 for any
};

class PlatformFileKey : public testing::TestWithParam<KeyCase> {};

// The key is the name as the platform's file system compares names.
TEST_P(PlatformFileKey, FoldsCaseOnlyOnWindows) {
  const KeyCase& c = GetParam();
  std::string firstStorage;
  std::string secondStorage;
  const std::string_view first = platform::fileKey(c.first, &firstStorage);
  const std::string_view second = platform::fileKey(c.second, &secondStorage);
#ifdef _WIN32
  if (c.codePage != 0 && GetACP() != c.codePage) GTEST_SKIP() << "for code page " << c.codePage;
  EXPECT_EQ(first == second, c.sameFile != kNeverSameFile);
#else
  EXPECT_EQ(first == second, c.sameFile == kSameFileEverywhere);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformFileKey,
    testing::Values(KeyCase{"AsciiCase", "Ann.Lee.txt", "ann.LEE.txt", kSameFileOnWindows},
                    KeyCase{"LatinCase", "Jos\xC3\xA9.txt", "JOS\xC3\x89.txt", kSameFileOnWindows},
                    KeyCase{"CyrillicCase", "\xD0\xB4.txt", "\xD0\x94.txt", kSameFileOnWindows},
                    // NTFS upper-cases each UTF-16 code unit alone: sharp s stays
                    // itself, and a surrogate pair (Deseret U+10428, U+10400) is
                    // not folded.
                    KeyCase{"SharpSAndSs", "Stra\xC3\x9F.txt", "STRASS.txt", kNeverSameFile},
                    KeyCase{"SupplementaryCase", "\xF0\x90\x90\xA8.txt", "\xF0\x90\x90\x80.txt",
                            kNeverSameFile},
                    KeyCase{"CaseBesideSupplementary", "a\xF0\x90\x90\xA8.txt",
                            "A\xF0\x90\x90\xA8.txt", kSameFileOnWindows},
                    KeyCase{"SameBytes", "Jos\xC3\xA9.txt", "Jos\xC3\xA9.txt", kSameFileEverywhere},
                    KeyCase{"OtherName", "Ann.Lee.txt", "Ann.Lea.txt", kNeverSameFile},
                    KeyCase{"AnsiAndUtf8", "Jos\xE9.txt", "Jos\xC3\xA9.txt", kSameFileOnWindows,
                            1252}),
    support::caseName);

}  // namespace
}  // namespace conference
