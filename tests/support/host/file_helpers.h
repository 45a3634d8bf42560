#ifndef CONFERENCE_LETTERS_TESTS_SUPPORT_HOST_FILE_HELPERS_H_
#define CONFERENCE_LETTERS_TESTS_SUPPORT_HOST_FILE_HELPERS_H_

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/read_file.h"

namespace e2e {

// A fresh folder below parent, named prefix and a unique suffix, removed with
// all it holds on destruction.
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

// Every entry below folder, by path relative to it ('/'-separated), without
// following symbolic links: the bytes of each regular file, "<dir>" for a
// directory, "<link>" for a symbolic link.
std::map<std::string, std::string> listTree(const std::filesystem::path& folder);

// The names in folder itself, sorted.
std::vector<std::string> listFolder(const std::filesystem::path& folder);

using support::readFile;
void writeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace e2e

#endif  // CONFERENCE_LETTERS_TESTS_SUPPORT_HOST_FILE_HELPERS_H_
