#ifndef CONFERENCE_LETTERS_TESTS_SUPPORT_HOST_FILE_HELPERS_H_
#define CONFERENCE_LETTERS_TESTS_SUPPORT_HOST_FILE_HELPERS_H_

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/read_file.h"
#include "support/temporary_folder.h"

namespace e2e {

// Every entry below folder, by path relative to it ('/'-separated), without
// following symbolic links: the bytes of each regular file, "<dir>" for a
// directory, "<link>" for a symbolic link, "<other>" for anything else.
std::map<std::string, std::string> listTree(const std::filesystem::path& folder);

// The names in folder itself, sorted.
std::vector<std::string> listFolder(const std::filesystem::path& folder);

using support::readFile;
using support::TemporaryFolder;
void writeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace e2e

#endif  // CONFERENCE_LETTERS_TESTS_SUPPORT_HOST_FILE_HELPERS_H_
