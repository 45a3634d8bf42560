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

// A folder that folds ASCII case, as FAT does: a name's file is known by
// the name in lower case, and a name that begins "gone" has no file.
platform::FileIdentity foldingFolder(const char* name) noexcept {
  std::string folded(name);
  if (folded.rfind("gone", 0) == 0) return {};
  for (char& c : folded) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return identity(hashOf(folded));
}

// Records as the letter writer does: room first, and the identity only
// where the record asks for it.
bool record(WrittenLetters* written, const std::string& name, bool found,
            const platform::FileIdentity& id) {
  written->makeRoom(name.size());
  return written->record(name, found,
                         written->needsIdentity(found) ? id : platform::FileIdentity{});
}
bool record(WrittenLetters* written, const std::string& name, bool found) {
  return record(written, name, found, foldingFolder(name.c_str()));
}

// Until a letter finds a file under its name, no identity is asked; the
// first that does turns the names recorded into their files' identities,
// so that a name of other case is the file written before.
TEST(WrittenLetters, TellsFilesApartByIdentityOnceAFileIsFound) {
  WrittenLetters written(true, foldingFolder);
  EXPECT_FALSE(written.needsIdentity(false));
  EXPECT_TRUE(written.needsIdentity(true));
  EXPECT_FALSE(record(&written, "Ann.Lee.txt", false));
  EXPECT_FALSE(record(&written, "gone.Bob.txt", false));
  EXPECT_FALSE(record(&written, "Cy.Do.txt", false));
  EXPECT_TRUE(record(&written, "ann.lee.txt", true));
  EXPECT_TRUE(written.needsIdentity(false));
  EXPECT_TRUE(record(&written, "CY.DO.TXT", true));
  EXPECT_FALSE(record(&written, "Old.Letter.txt", true)) << "a file of an earlier run";
  EXPECT_FALSE(record(&written, "Eve.Fu.txt", false));
  EXPECT_TRUE(record(&written, "eve.fu.txt", true));
  // A name whose file went before the turn is left out of the record.
  EXPECT_FALSE(record(&written, "Bob.txt", true, foldingFolder("gone.Bob.txt.x")));
}

// All three parts of an identity count.
TEST(WrittenLetters, TellsIdentitiesApartByEveryPart) {
  WrittenLetters written(true, foldingFolder);
  EXPECT_FALSE(record(&written, "a.txt", true, identity(10)));
  EXPECT_TRUE(record(&written, "b.txt", true, identity(10)));
  EXPECT_FALSE(record(&written, "c.txt", true, identity(11)));
  EXPECT_FALSE(record(&written, "d.txt", true, identity(10, 8)));
  platform::FileIdentity high = identity(10);
  high.high = 1;
  EXPECT_FALSE(record(&written, "e.txt", true, high));
  EXPECT_TRUE(record(&written, "f.txt", false, high));
}

// Past the first index size, by name and then by identity, with forgotten
// files that a lookup passes over, some of them forgotten before the index
// grew; a forgotten file that replaced one recorded before takes that one
// with it.
TEST(WrittenLetters, FindsEveryFileAfterGrowingAndForgetting) {
  WrittenLetters written(true, foldingFolder);
  const auto name = [](int i) { return "p" + std::to_string(i) + ".txt"; };
  for (int i = 1; i <= 1000; ++i) {
    ASSERT_FALSE(record(&written, name(i), false)) << i;
    if (i % 2 == 0) written.forgetLatest();
  }
  for (int i = 1001; i <= 2000; ++i) {
    ASSERT_FALSE(record(&written, name(i), i == 1001)) << i;
    if (i % 2 == 0) written.forgetLatest();
  }
  for (int i = 1; i <= 2000; ++i) {
    EXPECT_EQ(record(&written, "P" + std::to_string(i) + ".TXT", true), i % 2 == 1) << i;
  }
  ASSERT_TRUE(record(&written, name(3), true));
  written.forgetLatest();
  EXPECT_FALSE(record(&written, name(3), true));
}

// A folder whose file system gives no identity is told apart by the names'
// bytes: from the start, where the folder says so; from the first file
// found whose identity is unknown; and from the first unknown identity once
// identities are recorded, each file then by its letter's name, a
// forgotten one left out.
TEST(WrittenLetters, TellsFilesApartByNameWhereIdentitiesTellNothing) {
  WrittenLetters byName(false, foldingFolder);
  EXPECT_FALSE(byName.needsIdentity(true));
  EXPECT_FALSE(record(&byName, "Ann.Lee.txt", false));
  EXPECT_FALSE(record(&byName, "ann.lee.txt", true));
  EXPECT_TRUE(record(&byName, "Ann.Lee.txt", true));
  byName.forgetLatest();
  EXPECT_FALSE(record(&byName, "Ann.Lee.txt", true));

  WrittenLetters unknownFound(true, foldingFolder);
  EXPECT_FALSE(record(&unknownFound, "Ann.Lee.txt", false));
  EXPECT_FALSE(record(&unknownFound, "Bob.Tan.txt", true, platform::FileIdentity{}));
  EXPECT_FALSE(unknownFound.needsIdentity(true));
  EXPECT_TRUE(record(&unknownFound, "Ann.Lee.txt", true));
  EXPECT_FALSE(record(&unknownFound, "ann.lee.txt", true));

  WrittenLetters turning(true, foldingFolder);
  EXPECT_FALSE(record(&turning, "Ann.Lee.txt", true, identity(10)));
  EXPECT_FALSE(record(&turning, "Dee.Fu.txt", false, identity(12)));
  turning.forgetLatest();
  EXPECT_FALSE(record(&turning, "Bob.Tan.txt", false, platform::FileIdentity{}));
  EXPECT_FALSE(record(&turning, "Cy.Do.txt", true, identity(10)))
      << "identities are dropped with the rule";
  EXPECT_TRUE(record(&turning, "Bob.Tan.txt", true, identity(11)));
  EXPECT_TRUE(record(&turning, "Ann.Lee.txt", true, identity(13))) << "names are kept";
  EXPECT_FALSE(record(&turning, "Dee.Fu.txt", true, identity(12))) << "a forgotten file stays so";
}

// Room is made before a letter is opened: without the memory for it, the
// letter is not opened; with it, recording allocates nothing, the turn to
// identities included.
TEST(WrittenLetters, RecordsWithoutAllocatingOnceRoomIsMade) {
  WrittenLetters written(true, foldingFolder);
  for (int i = 1; i <= 200; ++i) {
    const std::string name = "p" + std::to_string(i) + ".txt";
    written.makeRoom(name.size());
    const support::FailingAllocations failing;
    ASSERT_FALSE(written.record(name, false, platform::FileIdentity{})) << i;
  }
  {
    written.makeRoom(8);
    const platform::FileIdentity found = foldingFolder("P7.TXT");
    const support::FailingAllocations failing;
    EXPECT_TRUE(written.record("P7.TXT", true, found));
  }
  {
    const support::FailingAllocations failing;
    EXPECT_THROW(written.makeRoom(std::size_t{1} << 20), std::bad_alloc);
  }
  // A folder that turns to names after many identities keeps its storage.
  const std::string longName(300, 'n');
  written.makeRoom(longName.size());
  const support::FailingAllocations failing;
  EXPECT_FALSE(written.record(longName, false, platform::FileIdentity{}));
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
