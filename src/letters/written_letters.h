#ifndef CONFERENCE_LETTERS_LETTERS_WRITTEN_LETTERS_H_
#define CONFERENCE_LETTERS_LETTERS_WRITTEN_LETTERS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace conference {

// The files that the letters of one run were written to, as the file
// system tells its files apart: by identity, so that a file written before
// is found whatever its names. A file made new replaced nothing, so until a
// letter finds a file under its name the letters are recorded by name,
// which costs them no call into the system; the first that does turns the
// names recorded into their files' identities. In a folder whose
// identities tell nothing (platform::folderIdentifiesFiles() false, or an
// unknown identity met), by the names' bytes instead. Owns its record.
// Recording a letter allocates nothing once makeRoom() has made room.
class WrittenLetters {
 public:
  // The identity of the file under a name, followed in memory by a NUL.
  using IdentityOfName = platform::FileIdentity (*)(const char* name) noexcept;

  // byIdentity: whether the folder's files are told apart by identity,
  // each name's asked of identityOfName when they first are.
  WrittenLetters(bool byIdentity, IdentityOfName identityOfName);
  WrittenLetters(const WrittenLetters&) = delete;
  WrittenLetters& operator=(const WrittenLetters&) = delete;
  ~WrittenLetters();

  // Sizes the index and the record's storage for count files at once, so
  // that recording them rarely grows either. Without the memory for it,
  // leaves both to grow as needed.
  void reserve(std::size_t count);

  // Makes room to record one more file whose letter's name is nameSize
  // bytes long, so that record() allocates nothing.
  // Throws std::bad_alloc without the memory for it, so that a letter that
  // could not be recorded is never opened.
  void makeRoom(std::size_t nameSize);

  // Returns whether record() needs the identity of the file that a letter
  // opened, found under its name or made new (found false).
  bool needsIdentity(bool found) const {
    return mode == Mode::kIdentities || (found && mode == Mode::kNamesUntilFound);
  }

  // Records the file that the letter named name opened: found under the
  // name or made new, of identity where needsIdentity() asks for it. The
  // first file found turns the record to identities; an unknown identity
  // turns it to names for good, each file by its letter's name.
  // Returns whether that file was recorded before.
  // Requires room made by makeRoom() since the latest record(); name
  // followed in memory by a NUL.
  bool record(std::string_view name, bool found, const platform::FileIdentity& identity);

  // Forgets the file that the latest record() recorded, for its letter that
  // then failed and was removed. Allocates nothing, so that it never fails.
  // Requires a record() since the latest forgetLatest().
  void forgetLatest();

 private:
  // The keys are kept one after another in one buffer, and found through
  // an open-addressing index of 12-byte slots: a name and its NUL, or where
  // identities are kept, an identity's bytes followed by its name and NUL.

  enum class Mode { kNames, kNamesUntilFound, kIdentities };

  // Where a key is in keys, and a tag from its hash that rules out nearly
  // every other key without reading it.
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t offset = kEmpty;
    std::uint32_t size = 0;
  };
  static constexpr std::uint32_t kEmpty = ~std::uint32_t{0};
  static constexpr std::uint32_t kRemoved = kEmpty - 1;
  static constexpr std::size_t kFirstSlots = 64;
  static constexpr std::size_t kIdentitySize = 3 * sizeof(std::uint64_t);

  // The key that slot records.
  std::string_view keyAt(const Slot& slot) const {
    return std::string_view(keys.data() + slot.offset, slot.size);
  }
  // The slot that holds key, or the empty slot where it would go.
  Slot& find(std::string_view key, std::uint64_t hash);
  // Makes slots a power of two of them, at least twice count.
  void resize(std::size_t count);
  // Empties the index, keeping the keys.
  void clear();
  // Records key, which stands at offset in keys, unless it is recorded.
  void add(std::string_view key, std::size_t offset);
  // Records each name's file by its identity instead, leaving out a name
  // whose file is gone. Allocates nothing.
  void turnToIdentities();
  // Records each file by its letter's name instead. Allocates nothing.
  void turnToNames();

  Mode mode;
  const IdentityOfName identityOfName;
  std::vector<Slot> slots;  // a power of two of them, at most half used
  std::size_t used = 0;     // slots taken, removed ones included
  Slot* latest = nullptr;   // the slot that the latest record() filled or found
  std::string keys;
  std::string identities;  // room for the identities of the names in keys
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_LETTERS_WRITTEN_LETTERS_H_
