#include "letters/written_letters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "letters/key_hash.h"

namespace conference {
namespace {

std::string_view lowerAscii(std::string_view name, std::string* storage) {
  storage->assign(name);
  for (char& c : *storage) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return *storage;
}

TEST(WrittenLetters, TellsFilesApartByTheirKey) {
  WrittenLetters written(lowerAscii);
  EXPECT_TRUE(written.add("Ann.Lee.txt"));
  EXPECT_FALSE(written.add("Ann.Lee.txt"));
  EXPECT_FALSE(written.add("ANN.lee.txt"));
  EXPECT_TRUE(written.add("Ann.Lee.txt2"));
  written.forgetLatest();
  EXPECT_TRUE(written.add("ann.lee.TXT2"));
}

// Past the first index size, and with forgotten keys that a lookup passes
// over, some of them forgotten before the index grew.
TEST(WrittenLetters, FindsEveryKeyAfterGrowingAndForgetting) {
  WrittenLetters written(lowerAscii);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(written.add(std::to_string(i) + ".x.txt")) << i;
    if (i % 2 == 0) written.forgetLatest();
  }
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(written.add(std::to_string(i) + ".X.txt"), i % 2 == 0) << i;
  }
}

// A byte dropped or read twice at the end of a key would only slow the index
// down, never show in what it answers; so the hash itself, for every length
// up to several words and at every position.
TEST(KeyHash, HashesEqualKeysAlikeAndKeysDifferingInOneByteApart) {
  const std::string text = "Ada.Lovelace-Byron.txt Grace.Hopper.txt;";
  for (std::size_t length = 1; length <= text.size(); ++length) {
    const std::string key = text.substr(0, length);
    const std::uint64_t hash = hashOf(key);
    // The same bytes elsewhere in memory, at another alignment.
    const std::string shifted = "x" + key;
    ASSERT_EQ(hashOf(std::string_view(shifted).substr(1)), hash) << "length " << length;
    for (std::size_t at = 0; at < length; ++at) {
      for (const unsigned flip : {0x01u, 0x20u, 0x80u, 0xFFu}) {
        std::string other = key;
        other[at] = static_cast<char>(static_cast<unsigned char>(other[at]) ^ flip);
        EXPECT_NE(hashOf(other), hash) << "length " << length << ", byte " << at << " ^ " << flip;
      }
    }
  }
}

// Whether lowerAsciiOrNone() fails, as the platform's key may for want of
// memory: a key function can reach nothing else.
bool& keysFail() {
  static bool fail = false;
  return fail;
}

std::string_view lowerAsciiOrNone(std::string_view name, std::string* storage) {
  if (keysFail()) throw std::bad_alloc();
  return lowerAscii(name, storage);
}

// A letter that fails is forgotten even where its key cannot be made again;
// only the latest file recorded is, also past the index's growth.
TEST(WrittenLetters, ForgetsTheLatestFileWithoutMakingItsKey) {
  WrittenLetters written(lowerAsciiOrNone);
  EXPECT_TRUE(written.add("Bob.Tan.txt"));
  EXPECT_TRUE(written.add("Ann.Lee.txt"));
  keysFail() = true;
  written.forgetLatest();
  keysFail() = false;
  EXPECT_TRUE(written.add("ANN.LEE.txt"));
  EXPECT_FALSE(written.add("bob.tan.txt")) << "an earlier file stays recorded";
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(written.add(std::to_string(i) + ".x.txt")) << i;
  written.forgetLatest();
  EXPECT_TRUE(written.add("99.X.txt"));
  EXPECT_FALSE(written.add("98.X.txt"));
  EXPECT_FALSE(written.add("ann.lee.txt"));
}

}  // namespace
}  // namespace conference
