#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "registration/token_reader.h"
#include "registration_check.h"

namespace conference {
namespace {

// The fuzzer's seeds and every input it found worth keeping, read in the
// usual blocks and in tiny ones, where every token meets a boundary.
TEST(RegistrationFixtures, AgreeWithTheModel) {
  const std::filesystem::path folder = CONFERENCE_LETTERS_FIXTURES;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const std::size_t blockSize :
         {TokenReader::kDefaultBlockSize, std::size_t{3}, std::size_t{4}, std::size_t{7}}) {
      EXPECT_EQ(checkRegistration(bytes, blockSize), "")
          << entry.path().filename().string() << " in blocks of " << blockSize;
    }
    ++files;
  }
  EXPECT_GT(files, 0) << "no fixtures in " << folder.string();
}

}  // namespace
}  // namespace conference
