#ifndef CONFERENCE_LETTERS_PARTICIPANTS_WRITTEN_LETTERS_H_
#define CONFERENCE_LETTERS_PARTICIPANTS_WRITTEN_LETTERS_H_

#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>

namespace conference {

// The files that the letters of one run were written to in whole, each by
// a key that stands for the file as the file system finds it: two names
// with one key are one file.
class WrittenLetters {
 public:
  // The key of the file that a letter name opens.
  using KeyFunction = std::string (*)(std::string_view name);

  // Room for expected files is made at once.
  WrittenLetters(KeyFunction keyOf, std::size_t expected) : keyOf(keyOf) { keys.reserve(expected); }
  WrittenLetters(const WrittenLetters&) = delete;
  WrittenLetters& operator=(const WrittenLetters&) = delete;

  // Records name's file as written and returns whether a letter was
  // written to it before. Without the memory for it, the file is not
  // recorded, and only a later letter to it goes unremarked.
  bool add(std::string_view name) {
    try {
      return !keys.insert(keyOf(name)).second;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  // Forgets that name's file was written, after add(name) returned false
  // for a letter that then failed.
  void remove(std::string_view name) {
    try {
      keys.erase(keyOf(name));
    } catch (const std::bad_alloc&) {
    }
  }

 private:
  const KeyFunction keyOf;
  std::unordered_set<std::string> keys;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_PARTICIPANTS_WRITTEN_LETTERS_H_
