#ifndef CONFERENCE_LETTERS_PARTICIPANTS_WRITTEN_LETTERS_H_
#define CONFERENCE_LETTERS_PARTICIPANTS_WRITTEN_LETTERS_H_

#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace conference {

// The files that the letters of one run were written to in whole, each by
// a key that stands for the file as the file system finds it: two names
// with one key are one file.
class WrittenLetters {
 public:
  // The key of the file that a letter name opens.
  using KeyFunction = std::string (*)(std::string_view name);

  explicit WrittenLetters(KeyFunction keyOf) : keyOf(keyOf) {}
  WrittenLetters(const WrittenLetters&) = delete;
  WrittenLetters& operator=(const WrittenLetters&) = delete;

  // The key of name's file.
  std::string key(std::string_view name) const { return keyOf(name); }

  // Whether a letter was written in whole to the file of key.
  bool contains(const std::string& key) const { return keys.count(key) != 0; }

  // Records that a letter was written in whole to the file of key. Without
  // the memory for it, the key is forgotten: the letter stands whole, and
  // only a later letter to the same file goes unremarked.
  void add(std::string key) {
    try {
      keys.insert(std::move(key));
    } catch (const std::bad_alloc&) {
    }
  }

 private:
  const KeyFunction keyOf;
  std::unordered_set<std::string> keys;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_PARTICIPANTS_WRITTEN_LETTERS_H_
