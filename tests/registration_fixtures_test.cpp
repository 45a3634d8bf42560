#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reading/token_reader.h"
#include "support/registration_check.h"

namespace conference {
namespace {

// The fuzzer's seeds and every input it found worth keeping, read in the
// usual blocks and in tiny ones, where every token meets a boundary.
// One disagreement is shown in full; the other failing files only by name.
TEST(RegistrationFixtures, AgreeWithTheModel) {
  const std::filesystem::path folder = CONFERENCE_LETTERS_FIXTURES;
  int files = 0;
  std::vector<std::string> failing;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const std::size_t blockSize :
         {TokenReader::kDefaultBlockSize, std::size_t{3}, std::size_t{4}, std::size_t{7}}) {
      const auto disagreement = support::checkRegistration(bytes, blockSize);
      if (!disagreement) continue;
      const std::string where =
          entry.path().filename().string() + " in blocks of " + std::to_string(blockSize);
      if (failing.empty()) ADD_FAILURE() << where << ": " << *disagreement;
      failing.push_back(where);
    }
    ++files;
  }
  EXPECT_EQ(failing, std::vector<std::string>{});
  EXPECT_GT(files, 0) << "no fixtures in " << folder.string();
}

}  // namespace
}  // namespace conference
