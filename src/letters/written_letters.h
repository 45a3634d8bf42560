#ifndef CONFERENCE_LETTERS_LETTERS_WRITTEN_LETTERS_H_
#define CONFERENCE_LETTERS_LETTERS_WRITTEN_LETTERS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace conference {

// The files that the letters of one run were written to, each by a key
// that stands for the file as the file system finds it: two names with one
// key are one file. Owns the keys. Recording a letter allocates nothing
// once the storage has grown to hold it (reserve() grows it at once).
class WrittenLetters {
 public:
  // The key of the file that a letter name opens: name itself, or a key
  // made in *storage.
  using KeyFunction = std::string_view (*)(std::string_view name, std::string* storage);

  explicit WrittenLetters(KeyFunction keyOf);
  WrittenLetters(const WrittenLetters&) = delete;
  WrittenLetters& operator=(const WrittenLetters&) = delete;
  ~WrittenLetters();

  // Sizes the index and the keys' storage for count files at once, so that
  // recording them rarely grows either. Without the memory for it, leaves
  // both to grow as needed.
  void reserve(std::size_t count);

  // Records name's file as written. Returns true when it was not recorded
  // before; false when an earlier letter was written to it. Throws
  // std::bad_alloc, recording nothing, when there is no memory to make its
  // key or to record it, so that no letter goes unrecorded.
  bool add(std::string_view name);

  // Forgets the file that the latest add() recorded, for its letter that
  // then failed. Allocates nothing, so that it never fails. Requires that
  // the latest add() returned true.
  void forgetLatest();

 private:
  // The keys are kept one after another in one buffer, and found through an
  // open-addressing index of 12-byte slots.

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

  // The key that slot records.
  std::string_view keyAt(const Slot& slot) const {
    return std::string_view(keys.data() + slot.offset, slot.size);
  }
  // The slot that holds key, or the empty slot where it would go.
  Slot& find(std::string_view key, std::uint64_t hash);
  // Makes slots a power of two of them, at least twice count.
  void resize(std::size_t count);

  const KeyFunction keyOf;
  std::vector<Slot> slots;  // a power of two of them, at most half used
  std::size_t used = 0;     // slots taken, removed ones included
  Slot* latest = nullptr;   // the slot that the latest add() that returned true filled
  std::string keys;
  std::string keyStorage;  // for keys that are not the name itself, reused
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_LETTERS_WRITTEN_LETTERS_H_
