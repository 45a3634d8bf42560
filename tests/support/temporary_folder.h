#ifndef CONFERENCE_LETTERS_TESTS_SUPPORT_TEMPORARY_FOLDER_H_
#define CONFERENCE_LETTERS_TESTS_SUPPORT_TEMPORARY_FOLDER_H_

#include <filesystem>
#include <string>

namespace support {

// A new folder below parent, named prefix and a random suffix, made by
// this object alone (never one that existed), and removed with all it holds
// on destruction. On every platform.
class TemporaryFolder {
 public:
  TemporaryFolder(const std::filesystem::path& parent, const std::string& prefix);
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  const std::filesystem::path& path() const { return root; }
  std::filesystem::path operator/(const char* name) const { return root / name; }

 private:
  std::filesystem::path root;
};

// A temporary folder under the system's temporary folder that is the
// current directory while this object lives, for unit tests of code that
// writes into the current directory.
class WorkingFolder {
 public:
  WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  ~WorkingFolder();

 private:
  const std::filesystem::path previous;
  const TemporaryFolder folder;
};

}  // namespace support

#endif  // CONFERENCE_LETTERS_TESTS_SUPPORT_TEMPORARY_FOLDER_H_
