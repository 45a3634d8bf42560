#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "participants/platform.h"

namespace conference::platform {

namespace {

// What the signal handler needs, and all it may touch: the path of the
// letter being written and whether one is. Namespace scope, because a
// handler can reach nothing else.
constexpr std::size_t kPathCapacity = 4096;
char letterPath[kPathCapacity];    // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
volatile sig_atomic_t letterOpen;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};

void removeIfRegular(const char* path) {
  struct stat status {};
  if (lstat(path, &status) == 0 && S_ISREG(status.st_mode)) unlink(path);
}

// Only async-signal-safe calls. The handler was reset to the default on
// entry, so the raised signal ends the program once this returns.
void onInterruption(int signal) {
  if (letterOpen != 0) removeIfRegular(letterPath);
  raise(signal);
}

}  // namespace

bool openForWriting(std::filebuf* file, std::string_view name) {
  return file->open(name.data(), std::ios::out | std::ios::trunc) != nullptr;
}

void fileKey(std::string_view name, std::string* key) { key->assign(name); }

void removeRegularFile(std::string_view name) { removeIfRegular(name.data()); }

void keepWritesFromSignalling() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

struct ConsoleText::Streams {};

ConsoleText::ConsoleText() = default;

ConsoleText::~ConsoleText() = default;

InterruptGuard::InterruptGuard() {
  struct sigaction action {};
  action.sa_handler = onInterruption;
  action.sa_flags = SA_RESETHAND;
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
  for (const int signal : kInterruptions) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == onInterruption) {
      ::signal(signal, SIG_DFL);
    }
  }
  letterOpen = 0;
}

void InterruptGuard::beginLetter(std::string_view name) {
  // A longer name cannot be opened anyway.
  if (name.size() >= kPathCapacity) return;
  std::memcpy(letterPath, name.data(), name.size());
  letterPath[name.size()] = '\0';
  letterOpen = 1;
}

void InterruptGuard::endLetter() { letterOpen = 0; }

bool InterruptGuard::interrupted() const { return false; }

void InterruptGuard::endByInterruption() const { std::abort(); }

}  // namespace conference::platform
