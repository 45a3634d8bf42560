#ifndef CONFERENCE_LETTERS_TESTS_SUPPORT_READ_FILE_H_
#define CONFERENCE_LETTERS_TESTS_SUPPORT_READ_FILE_H_

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace support {

// The bytes of the file at path; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace support

#endif  // CONFERENCE_LETTERS_TESTS_SUPPORT_READ_FILE_H_
