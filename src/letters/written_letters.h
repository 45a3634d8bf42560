#ifndef CONFERENCE_LETTERS_LETTERS_WRITTEN_LETTERS_H_
#define CONFERENCE_LETTERS_LETTERS_WRITTEN_LETTERS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace conference {

// The files that the letters of one run were written to, each by a key
// that stands for the file as the file system finds it: two names with one
// key are one file. Keys are kept one after another in one string and
// found through an open-addressing index, so that recording a letter
// allocates nothing once the storage has grown.
class WrittenLetters {
 public:
  // Sets *key to the key of the file that a letter name opens.
  using KeyFunction = void (*)(std::string_view name, std::string* key);

  explicit WrittenLetters(KeyFunction keyOf);
  WrittenLetters(const WrittenLetters&) = delete;
  WrittenLetters& operator=(const WrittenLetters&) = delete;
  ~WrittenLetters();

  // Records name's file as written. Returns true when it was not recorded
  // before; false when an earlier letter was written to it. Without the
  // memory for it, returns true and records nothing, so that only a later
  // letter to that file goes unremarked.
  bool add(std::string_view name);

  // Forgets name's file, for a letter that add() recorded and that then
  // failed.
  void remove(std::string_view name);

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t offset = 0;  // of the key in keys
    std::size_t size = kEmpty;
  };
  static constexpr std::size_t kEmpty = ~std::size_t{0};
  static constexpr std::size_t kRemoved = kEmpty - 1;

  // The slot that holds key, or the empty slot where it would go.
  Slot& find(std::string_view key, std::uint64_t hash);
  void grow();

  const KeyFunction keyOf;
  std::vector<Slot> slots;  // a power of two of them, at most half used
  std::size_t used = 0;
  std::string keys;
  std::string key;  // the key being looked up, reused
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_LETTERS_WRITTEN_LETTERS_H_
