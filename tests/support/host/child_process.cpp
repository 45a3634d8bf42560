/*
 * Starts a command in a child process with the chosen streams, limits, environment and user, then
 * waits for it and reports how it ended and what it used. The parent prepares argument pointers
 * and file names before the fork; the child applies the setup and calls execvp. A failed setup or
 * exec in the child shows up as exit status 127, while a failed pipe, fork or wait4 throws.
 */
#include "support/host/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

// Only async-signal-safe calls: this runs between fork and exec.
bool setLimit(int resource, long bytes) {
  if (bytes < 0) return true;
  const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  return setrlimit(resource, &limit) == 0;
}

}  // namespace

ChildUsage runChild(std::vector<std::string> argv, const std::filesystem::path& folder,
                    const std::filesystem::path& outPath, const std::filesystem::path& errPath,
                    const ChildSetup& setup) {
  argv.insert(argv.begin(), setup.wrapper.begin(), setup.wrapper.end());
  // These point into the strings of argv, so argv must not change from here on. A wrapper
  // {"tracer", "-f"} and argv {"prog"} give tracer, -f, prog and the null pointer that execvp
  // needs at the end.
  std::vector<char*> words;
  words.reserve(argv.size() + 1);
  for (std::string& word : argv) words.push_back(word.data());
  words.push_back(nullptr);
  std::vector<std::string> environment = setup.environment;
  const auto isClosed = [&setup](int stream) {
    return std::find(setup.closedStreams.begin(), setup.closedStreams.end(), stream) !=
           setup.closedStreams.end();
  };
  const std::string outName = outPath.string();
  const std::string errName = errPath.string();
  int pipeEnds[2] = {-1, -1};
  if (setup.output == ChildSetup::Output::kClosedPipe) {
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    // Closed before the fork, so that no process holds a reader and the child's writes fail with
    // SIGPIPE or EPIPE.
    close(pipeEnds[0]);
  }
  const int outFlags =
      O_WRONLY | O_CREAT | (setup.output == ChildSetup::Output::kAppend ? O_APPEND : O_TRUNC);

  const bool terminal = setup.output == ChildSetup::Output::kTerminal;
  int controller = -1;
  // forkpty puts the new terminal on the child's descriptors 0, 1 and 2, which is why the child
  // then opens nothing itself.
  const pid_t child = terminal ? forkpty(&controller, nullptr, nullptr, nullptr) : fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int in = terminal ? 0 : open("/dev/null", O_RDONLY);
    const int out = terminal           ? 1
                    : pipeEnds[1] >= 0 ? pipeEnds[1]
                                       : open(outName.c_str(), outFlags, 0644);
    const int err = terminal ? 2
                    : setup.errorDescriptor >= 0
                        ? setup.errorDescriptor
                        : open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(folder.c_str()) != 0 || dup2(in, 0) < 0 ||
        dup2(out, 1) < 0 || dup2(err, 2) < 0 || !setLimit(RLIMIT_FSIZE, setup.fileSizeLimit) ||
        !setLimit(RLIMIT_AS, setup.addressSpaceLimit)) {
      _exit(127);
    }
    // Closed only after the opens and dup2 calls, as an open could otherwise be given one of the
    // freed numbers.
    for (const int stream : {0, 1, 2}) {
      if (isClosed(stream)) close(stream);
    }
    // The groups go first: once setuid has given up root, setgroups and setgid would be refused.
    if ((setup.group >= 0 &&
         (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(setup.group)) != 0)) ||
        (setup.user >= 0 && setuid(static_cast<uid_t>(setup.user)) != 0)) {
      _exit(127);
    }
    for (std::string& entry : environment) putenv(entry.data());
    // The program's own handling of interruptions, whatever the test
    // runner inherited (nohup, a background job ignores some).
    sigset_t interruptions;
    sigemptyset(&interruptions);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      ::signal(signal, SIG_DFL);
      sigaddset(&interruptions, signal);
    }
    sigprocmask(SIG_UNBLOCK, &interruptions, nullptr);
    execvp(words[0], words.data());
    _exit(127);
  }
  if (pipeEnds[1] >= 0) close(pipeEnds[1]);
  if (setup.whileRunning) setup.whileRunning(child, controller);
  if (terminal) {
    // What the terminal showed, until its last user has gone.
    std::ofstream shown(outPath, std::ios::binary);
    char bytes[4096];
    // On Linux the read fails with EIO once the terminal's other side has no user left, which ends
    // the loop; only EINTR is retried.
    for (ssize_t got;
         (got = read(controller, bytes, sizeof bytes)) > 0 || (got < 0 && errno == EINTR);) {
      if (got > 0) shown.write(bytes, got);
    }
    close(controller);
  }
  int status = 0;
  rusage usage{};
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(setup.timeoutSeconds);
  const int options = setup.timeoutSeconds > 0 ? WNOHANG : 0;
  for (;;) {
    // With a timeout this returns 0 while the child runs, so it is polled every 5 ms. After
    // SIGKILL the loop goes on until the child has been collected.
    const pid_t ended = wait4(child, &status, options, &usage);
    if (ended == child) break;
    if (ended < 0 && errno != EINTR) throw std::runtime_error("wait4 failed");
    if (ended == 0) {
      if (std::chrono::steady_clock::now() > deadline) kill(child, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ChildUsage result;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  result.maxRssKiB = usage.ru_maxrss;
  return result;
}

}  // namespace e2e
