#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/platform.h"
#include "support/temporary_folder.h"

namespace conference {
namespace {

namespace fs = std::filesystem;

// The current directory while it lives, the one before put back after.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : previous(fs::current_path()) {
    fs::current_path(folder);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  ~InFolder() {
    std::error_code ignored;
    fs::current_path(previous, ignored);
  }

 private:
  const fs::path previous;
};

// As the missing file's message shows it: the path the system gives, in
// UTF-8 on Windows; on POSIX deeper than the first size that is tried.
TEST(CurrentFolder, GivesThePathOfTheFolderItIsIn) {
  const support::TemporaryFolder root(fs::temp_directory_path(), "conference-letters-unit");
#ifdef _WIN32
  constexpr int kDepth = 1;  // within MAX_PATH
#else
  constexpr int kDepth = 3;
#endif
  fs::path deep = root.path();
  for (int i = 0; i < kDepth; ++i) deep /= fs::u8path(std::string(80, 'd') + "\xC3\xA9t\xC3\xA9");
  fs::create_directories(deep);
#ifdef _WIN32
  const std::string expected = fs::absolute(deep).u8string();
#else
  const std::string expected = fs::canonical(deep).string();
  ASSERT_GT(expected.size(), 256u);
#endif
  const InFolder in(deep);
  std::string path = "left over";
  EXPECT_FALSE(platform::currentFolder(&path));
  EXPECT_EQ(path, expected);
}

TEST(CurrentFolder, GivesTheErrorOfAFolderRemovedMeanwhile) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps the current folder from being removed";
#endif
  const support::TemporaryFolder root(fs::temp_directory_path(), "conference-letters-unit");
  const fs::path gone = root / "gone";
  fs::create_directory(gone);
  const InFolder in(gone);
  fs::remove(gone);
  std::string path = "left over";
  EXPECT_EQ(platform::currentFolder(&path), std::errc::no_such_file_or_directory);
  EXPECT_EQ(path, "");
}

}  // namespace
}  // namespace conference
