#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <system_error>

#include "platform/file_names.h"
#include "platform/platform.h"
#include "platform/refusal.h"

namespace conference::platform {

namespace {

// The one thing a signal handler may share with the program: which
// interruption came first, or 0. Namespace scope, because a handler can
// reach nothing else.
volatile sig_atomic_t interruption;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

void onInterruption(int signal) {
  if (interruption == 0) interruption = signal;
}

// The system's error of the call that just failed.
std::error_code lastError() { return {errno, std::generic_category()}; }

// A call that a signal cut short is made again, unless the user asked the
// run to end.
bool resumeAfter(int error) { return error == EINTR && interruption == 0; }

}  // namespace

OutputFile::~OutputFile() {
  if (isOpen()) ::close(static_cast<int>(handle));
}

std::error_code OutputFile::open(std::string_view fileName) {
  if (!isAllowedFileName(fileName)) return Refusal::kForbiddenCharacter;
  // O_NONBLOCK: a FIFO without a reader fails at once instead of holding up
  // the run; it changes nothing for a regular file. O_NOCTTY: a terminal
  // named like a letter never becomes the program's.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  for (;;) {
    const int descriptor = ::open(fileName.data(), kFlags, 0666);
    if (descriptor >= 0) {
      handle = descriptor;
      name = fileName;
      return {};
    }
    if (!resumeAfter(errno)) return lastError();
  }
}

std::error_code OutputFile::write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(static_cast<int>(handle), text.data(), text.size());
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
    } else if (written == 0) {
      return std::make_error_code(std::errc::io_error);
    } else if (!resumeAfter(errno)) {
      return lastError();
    }
  }
  return {};
}

std::error_code OutputFile::close() {
  const int descriptor = static_cast<int>(handle);
  handle = kClosed;
  // Not made again after EINTR: Linux has released the descriptor by then.
  return ::close(descriptor) == 0 ? std::error_code() : lastError();
}

void OutputFile::discard() noexcept {
  if (name.empty()) return;
  // While it is open, the file is known by its identity, so that a file
  // put under its name since is never the one removed.
  struct stat opened {};
  const bool known = isOpen() && fstat(static_cast<int>(handle), &opened) == 0;
  if (isOpen()) close();
  struct stat now {};
  if (lstat(name.data(), &now) != 0 || !S_ISREG(now.st_mode)) return;
  if (known && (now.st_dev != opened.st_dev || now.st_ino != opened.st_ino)) return;
  unlink(name.data());
}

std::string_view fileKey(std::string_view name, std::string*) { return name; }

void keepWritesFromSignalling() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

struct ConsoleRedirection::Streams {};

ConsoleRedirection::ConsoleRedirection() = default;

ConsoleRedirection::~ConsoleRedirection() = default;

void keepStandardStreamsOpen() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one. Read-only, so that a write to
    // a closed standard stream still fails; the root folder where there is
    // no /dev/null, as in some sandboxes.
    if (open("/dev/null", O_RDONLY) < 0) open("/", O_RDONLY | O_DIRECTORY);
  }
}

InterruptGuard::InterruptGuard() {
  interruption = 0;
  struct sigaction action {};
  action.sa_handler = onInterruption;
  // No SA_RESTART: a call that waits returns, and the letter pass sees the
  // interruption at once.
  action.sa_flags = 0;
  sigemptyset(&action.sa_mask);
  for (const int signal : kInterruptions) sigaddset(&action.sa_mask, signal);
  for (const int signal : kInterruptions) {
    struct sigaction previous {};
    // A signal that the caller ignores (nohup, a background job) stays so.
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

InterruptGuard::~InterruptGuard() {
  // Handlers first: a signal after this ends the program by itself.
  for (const int signal : kInterruptions) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == onInterruption) {
      ::signal(signal, SIG_DFL);
    }
  }
  if (interrupted()) endByInterruption();
}

bool InterruptGuard::interrupted() const { return interruption != 0; }

void InterruptGuard::endByInterruption() const {
  const int signal = interruption;
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  // Not reached unless the signal could not end the program.
  _exit(128 + signal);  // cppcheck-suppress unreachableCode
}

}  // namespace conference::platform
