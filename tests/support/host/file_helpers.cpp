/*
 * Records what a folder holds as sorted values that can be compared directly, and writes files
 * byte for byte in binary mode.
 */
#include "support/host/file_helpers.h"

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace e2e {

std::map<std::string, std::string> listTree(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string relative = entry.path().lexically_relative(folder).generic_string();
    // Asked first because is_directory and is_regular_file follow a link, so a link to a folder
    // would otherwise be listed as "<dir>".
    if (entry.is_symlink()) {
      entries[relative] = "<link>";
    } else if (entry.is_directory()) {
      entries[relative] = "<dir>";
    } else if (!entry.is_regular_file()) {
      entries[relative] = "<other>";  // read, a FIFO would wait for a writer
    } else {
      entries[relative] = readFile(entry.path());
    }
  }
  return entries;
}

std::vector<std::string> listFolder(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no particular order, so the names are sorted to make two listings
  // comparable.
  std::sort(names.begin(), names.end());
  return names;
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace e2e
