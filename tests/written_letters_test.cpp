#include "letters/written_letters.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace conference {
namespace {

void lowerAscii(std::string_view name, std::string* key) {
  key->assign(name);
  for (char& c : *key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

TEST(WrittenLetters, TellsFilesApartByTheirKey) {
  WrittenLetters written(lowerAscii);
  EXPECT_TRUE(written.add("Ann.Lee.txt"));
  EXPECT_FALSE(written.add("Ann.Lee.txt"));
  EXPECT_FALSE(written.add("ANN.lee.txt"));
  EXPECT_TRUE(written.add("Ann.Lee.txt2"));
  written.remove("ann.lee.TXT2");
  EXPECT_TRUE(written.add("Ann.Lee.txt2"));
}

// Past the first index size, and with keys that a removal passes over.
TEST(WrittenLetters, FindsEveryKeyAfterGrowingAndRemoving) {
  WrittenLetters written(lowerAscii);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(written.add(std::to_string(i) + ".x.txt")) << i;
  for (int i = 0; i < 1000; i += 2) written.remove(std::to_string(i) + ".x.txt");
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(written.add(std::to_string(i) + ".X.txt"), i % 2 == 0) << i;
  }
}

// The key is the name as the platform's file system compares names.
TEST(WrittenLetters, PlatformKeyFoldsCaseOnlyOnWindows) {
  const auto same = [](std::string_view a, std::string_view b) {
    std::string keyA;
    std::string keyB;
    platform::fileKey(a, &keyA);
    platform::fileKey(b, &keyB);
    return keyA == keyB;
  };
#ifdef _WIN32
  EXPECT_TRUE(same("Ann.Lee.txt", "ann.LEE.txt"));
  EXPECT_TRUE(same("Jos\xC3\xA9.txt", "JOS\xC3\x89.txt"));  // é and É
  EXPECT_TRUE(same("\xD0\xB4.txt", "\xD0\x94.txt"));        // д and Д
  EXPECT_FALSE(same("Ann.Lee.txt", "Ann.Lea.txt"));
  if (GetACP() == 1252) {
    EXPECT_TRUE(same("Jos\xE9.txt", "Jos\xC3\xA9.txt"));  // ANSI and UTF-8
  }
#else
  EXPECT_FALSE(same("Ann.Lee.txt", "ann.lee.txt"));
  EXPECT_TRUE(same("Jos\xC3\xA9.txt", "Jos\xC3\xA9.txt"));
  EXPECT_FALSE(same("Jos\xE9.txt", "Jos\xC3\xA9.txt"));
#endif
}

}  // namespace
}  // namespace conference
