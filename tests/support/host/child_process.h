#ifndef CONFERENCE_LETTERS_TESTS_SUPPORT_HOST_CHILD_PROCESS_H_
#define CONFERENCE_LETTERS_TESTS_SUPPORT_HOST_CHILD_PROCESS_H_

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

// How a child process ended and what it cost.
struct ChildUsage {
  int exitStatus = -1;    // -1 when it did not exit normally
  double cpuSeconds = 0;  // user + system
  long maxRssKiB = 0;     // peak resident memory
};

// Runs argv (argv[0] a path, or a name looked up on PATH) in folder with
// standard input from /dev/null and standard output and error written to
// outPath and errPath, and waits for it. Throws when it cannot be started.
ChildUsage runChild(std::vector<std::string> argv, const std::filesystem::path& folder,
                    const std::filesystem::path& outPath, const std::filesystem::path& errPath);

}  // namespace e2e

#endif  // CONFERENCE_LETTERS_TESTS_SUPPORT_HOST_CHILD_PROCESS_H_
