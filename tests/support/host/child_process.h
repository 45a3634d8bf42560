#ifndef CONFERENCE_LETTERS_TESTS_SUPPORT_HOST_CHILD_PROCESS_H_
#define CONFERENCE_LETTERS_TESTS_SUPPORT_HOST_CHILD_PROCESS_H_

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

// How a child process ended and what it cost.
struct ChildUsage {
  int exitStatus = -1;    // -1 when it did not exit normally
  int signal = 0;         // the signal that ended it, or 0
  double cpuSeconds = 0;  // user + system
  long maxRssKiB = 0;     // peak resident memory
};

// Where a child's standard output goes and the limits it runs under.
struct ChildSetup {
  enum class Output {
    kFile,        // outPath, emptied first
    kAppend,      // outPath, appended to
    kClosedPipe,  // a pipe whose reader has gone
    kTerminal,    // standard output and error on a new terminal; what it
                  // shows is written to outPath, escapes and all
  };
  Output output = Output::kFile;
  // Standard error on this descriptor of the caller's (a pipe, say)
  // instead of errPath, which is then left alone; -1 for errPath.
  int errorDescriptor = -1;
  long fileSizeLimit = -1;      // RLIMIT_FSIZE in bytes; -1 leaves it
  long addressSpaceLimit = -1;  // RLIMIT_AS in bytes; -1 leaves it
  // Standard streams to close instead of opening them: 0, 1 and 2.
  std::vector<int> closedStreams;
  // Words to run the command under (a tracer with its options), first.
  std::vector<std::string> wrapper;
  // NAME=value entries added to the environment.
  std::vector<std::string> environment;
  // The user and group to run as, from root; -1 keeps the caller's.
  long user = -1;
  long group = -1;
  // Called with the child's process id, and the terminal's controlling side
  // (-1 without one), while it runs; the child is waited for when it
  // returns.
  std::function<void(pid_t, int)> whileRunning;
  // A child still running after this many seconds is killed; 0 waits.
  int timeoutSeconds = 0;
};

// Runs argv (argv[0] a path, or a name looked up on PATH) in folder with
// standard input from /dev/null and standard output and error written to
// outPath and errPath, and waits for it. Throws when it cannot be started.
ChildUsage runChild(std::vector<std::string> argv, const std::filesystem::path& folder,
                    const std::filesystem::path& outPath, const std::filesystem::path& errPath,
                    const ChildSetup& setup = {});

}  // namespace e2e

#endif  // CONFERENCE_LETTERS_TESTS_SUPPORT_HOST_CHILD_PROCESS_H_
