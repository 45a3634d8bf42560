#include "letters/written_letters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "letters/key_hash.h"
#include "platform/platform.h"
#include "support/failing_allocations.h"

namespace conference {
namespace {

platform::FileIdentity identity(std::uint64_t file, std::uint64_t volume = 7) {
  platform::FileIdentity id;
  id.volume = volume;
  id.low = file;
  return id;
}

// Adds what record() needs first.
bool record(WrittenLetters* written, std::string_view name, const platform::FileIdentity& id) {
  written->makeRoom(name.size());
  return written->record(name, id);
}

// A file is the one written before by its identity alone, whatever the
// names; all three parts of an identity count.
TEST(WrittenLetters, TellsFilesApartByTheirIdentity) {
  WrittenLetters written(true);
  EXPECT_FALSE(record(&written, "Ann.Lee.txt", identity(10)));
  EXPECT_TRUE(record(&written, "ann.lee.txt", identity(10)));
  EXPECT_FALSE(record(&written, "Ann.Lee.txt", identity(11)));
  EXPECT_FALSE(record(&written, "Ann.Lee.txt", identity(10, 8)));
  platform::FileIdentity high = identity(10);
  high.high = 1;
  EXPECT_FALSE(record(&written, "Ann.Lee.txt", high));
  EXPECT_TRUE(record(&written, "Bob.Tan.txt", high));
}

// Past the first index size, and with forgotten files that a lookup passes
// over, some of them forgotten before the index grew; a forgotten file
// that replaced one recorded before takes that one with it.
TEST(WrittenLetters, FindsEveryFileAfterGrowingAndForgetting) {
  WrittenLetters written(true);
  for (std::uint64_t i = 1; i <= 1000; ++i) {
    ASSERT_FALSE(record(&written, "x.txt", identity(i))) << i;
    if (i % 2 == 0) written.forgetLatest();
  }
  for (std::uint64_t i = 1; i <= 1000; ++i) {
    EXPECT_EQ(record(&written, "y.txt", identity(i)), i % 2 == 1) << i;
  }
  ASSERT_TRUE(record(&written, "z.txt", identity(3)));
  written.forgetLatest();
  EXPECT_FALSE(record(&written, "z.txt", identity(3)));
}

// A folder whose file system gives no identity is told apart by the names'
// bytes, from its first such file on; never by an identity again, so that
// no two files that it numbers alike are taken for one.
TEST(WrittenLetters, TellsFilesApartByNameWhereIdentitiesTellNothing) {
  WrittenLetters turning(true);
  EXPECT_FALSE(record(&turning, "Ann.Lee.txt", identity(10)));
  EXPECT_FALSE(record(&turning, "Bob.Tan.txt", platform::FileIdentity{}));
  EXPECT_FALSE(record(&turning, "Cy.Do.txt", identity(10)))
      << "identities are dropped with the rule";
  EXPECT_TRUE(record(&turning, "Bob.Tan.txt", identity(11)));
  WrittenLetters byName(false);
  EXPECT_FALSE(record(&byName, "Ann.Lee.txt", identity(10)));
  EXPECT_FALSE(record(&byName, "Bob.Tan.txt", identity(10)));
  EXPECT_FALSE(record(&byName, "ann.lee.txt", identity(10)));
  EXPECT_TRUE(record(&byName, "Ann.Lee.txt", identity(12)));
  byName.forgetLatest();
  EXPECT_FALSE(record(&byName, "Ann.Lee.txt", identity(12)));
}

// Room is made before a letter is opened: without the memory for it, the
// letter is not opened; with it, recording allocates nothing.
TEST(WrittenLetters, RecordsWithoutAllocatingOnceRoomIsMade) {
  WrittenLetters written(true);
  for (std::uint64_t i = 1; i <= 200; ++i) {
    written.makeRoom(300);
    const support::FailingAllocations failing;
    ASSERT_FALSE(written.record(std::string_view("x.txt"), identity(i))) << i;
  }
  {
    const support::FailingAllocations failing;
    EXPECT_THROW(written.makeRoom(std::size_t{1} << 20), std::bad_alloc);
  }
  // A folder that turns to names after many identities keeps its storage.
  const std::string longName(300, 'n');
  written.makeRoom(longName.size());
  const support::FailingAllocations failing;
  EXPECT_FALSE(written.record(longName, platform::FileIdentity{}));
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

}  // namespace
}  // namespace conference
