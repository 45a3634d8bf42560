#ifndef CONFERENCE_LETTERS_TESTS_SUPPORT_WORKING_FOLDER_H_
#define CONFERENCE_LETTERS_TESTS_SUPPORT_WORKING_FOLDER_H_

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

namespace support {

// A fresh, empty folder under the system's temporary folder that is the
// current directory while this object lives; it and all it holds are
// removed afterwards. For unit tests of code that writes into the current
// directory, on every platform.
class WorkingFolder {
 public:
  WorkingFolder() : previous(std::filesystem::current_path()) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    folder = std::filesystem::temp_directory_path() /
             ("conference-letters-unit-" + std::to_string(stamp));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  ~WorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
    std::filesystem::remove_all(folder, ignored);
  }

 private:
  const std::filesystem::path previous;
  std::filesystem::path folder;
};

}  // namespace support

#endif  // CONFERENCE_LETTERS_TESTS_SUPPORT_WORKING_FOLDER_H_
