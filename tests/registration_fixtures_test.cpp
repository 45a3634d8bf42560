#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "registration_check.h"

namespace conference {
namespace {

// The fuzzer's seeds and every input it found worth keeping.
TEST(RegistrationFixtures, AgreeWithTheModel) {
  const std::filesystem::path folder = CONFERENCE_LETTERS_FIXTURES;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(checkRegistration(bytes), "") << entry.path().filename().string();
    ++files;
  }
  EXPECT_GT(files, 0) << "no fixtures in " << folder.string();
}

}  // namespace
}  // namespace conference
