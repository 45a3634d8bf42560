/*
 * Installs a GoogleTest listener that appends a line to a log file for each skipped test. The
 * reason is gathered from the test's part results as they arrive and written when the test ends,
 * so it is cleared at each test start.
 */
#include "support/skipped_test_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

namespace support {
namespace {

class SkippedTestLog final : public testing::EmptyTestEventListener {
 public:
  explicit SkippedTestLog(std::string path) : path_(std::move(path)) {}

  void OnTestStart(const testing::TestInfo&) override { reason_.clear(); }

  void OnTestPartResult(const testing::TestPartResult& part) override {
    if (!part.skipped()) return;
    // GoogleTest's message is "Skipped", then the reason on lines of its own.
    std::string message = part.message();
    const std::string lead = "Skipped";
    // "Skipped\nneeds root\n" loses its lead, becomes " needs root " below and is stored as "needs
    // root". Tabs are replaced as well because a tab separates name and reason in the log.
    if (message.compare(0, lead.size(), lead) == 0) message.erase(0, lead.size());
    for (char& byte : message) {
      if (byte == '\n' || byte == '\r' || byte == '\t') byte = ' ';
    }
    const auto first = message.find_first_not_of(' ');
    if (first == std::string::npos) return;
    if (!reason_.empty()) reason_ += ' ';
    reason_ += message.substr(first, message.find_last_not_of(' ') - first + 1);
  }

  void OnTestEnd(const testing::TestInfo& test) override {
    if (!test.result()->Skipped()) return;
    // Opened anew in append mode, so lines that earlier processes wrote are kept.
    std::ofstream log(path_, std::ios::app | std::ios::binary);
    log << test.test_suite_name() << '.' << test.name() << '\t'
        << (reason_.empty() ? "(no reason given)" : reason_) << '\n';
  }

 private:
  const std::string path_;
  std::string reason_;
};

}  // namespace

void logSkippedTests() {
  const char* path = std::getenv(kSkippedTestLogVariable);
  if (path == nullptr || *path == '\0') return;
  // The listeners take ownership of what they are given.
  testing::UnitTest::GetInstance()->listeners().Append(
      std::make_unique<SkippedTestLog>(path).release());
}

}  // namespace support
