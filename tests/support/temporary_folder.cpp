/*
 * Makes uniquely named folders that are removed on destruction, and builds on them a scope that
 * changes the current directory and restores it.
 */
#include "support/temporary_folder.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace support {

TemporaryFolder::TemporaryFolder(const fs::path& parent, const std::string& prefix) {
  std::random_device entropy;
  std::mt19937_64 random(
      entropy() ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Only a name already taken leads to another attempt; other errors, such as a missing parent,
    // throw from create_directory at once.
    const fs::path candidate = parent / (prefix + "-" + std::to_string(random()));
    // Making the folder is what claims the name: false when it existed.
    if (fs::create_directory(candidate)) {
      root = candidate;
      return;
    }
  }
  throw std::runtime_error("no new folder could be made in " + parent.string());
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

WorkingFolder::WorkingFolder()
    : previous(fs::current_path()), folder(fs::temp_directory_path(), "conference-letters-unit") {
  fs::current_path(folder.path());
}

WorkingFolder::~WorkingFolder() {
  std::error_code ignored;
  // Runs before the member folder is destroyed, since Windows refuses to remove a current
  // directory.
  fs::current_path(previous, ignored);
}

}  // namespace support
