#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_names.h"
#include "platform/platform.h"
#include "platform/refusal.h"

namespace conference::platform {

namespace {

// The one thing a signal handler may share with the program: which
// interruption came first, or 0. Namespace scope, because a handler can
// reach nothing else.
volatile sig_atomic_t interruption;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

constexpr int kInterruptions[] = {SIGINT, SIGTERM, SIGHUP};  // as many as the guard keeps

void onInterruption(int signal) {
  if (interruption == 0) interruption = signal;
}

// The descriptor that a file of the seam keeps as its handle.
int descriptorOf(std::intptr_t handle) { return static_cast<int>(handle); }

// The system's error of the call that just failed.
std::error_code lastError() { return {errno, std::generic_category()}; }

// A call that a signal cut short is made again, unless the user asked the
// run to end.
bool resumeAfter(int error) { return error == EINTR && interruption == 0; }

// Makes call, which returns 0 or -1 and errno, again as resumeAfter()
// says. Returns what its last making returned.
template <typename Call>
int madeAgain(const Call& call) {
  int result = 0;
  while ((result = call()) != 0 && resumeAfter(errno)) {
  }
  return result;
}

}  // namespace

OutputFile::~OutputFile() {
  if (isOpen()) ::close(descriptorOf(handle));
}

std::error_code OutputFile::open(std::string_view fileName) {
  if (const std::error_code refused = nameRefusal(fileName)) return refused;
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

// One call when the system takes the text whole; a write cut short is
// resumed, and one that a signal interrupted is made again unless the user
// interrupted the run.
std::error_code OutputFile::write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(descriptorOf(handle), text.data(), text.size());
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
  const int descriptor = descriptorOf(handle);
  handle = kClosed;
  // Not made again after EINTR: Linux has released the descriptor by then.
  return ::close(descriptor) == 0 ? std::error_code() : lastError();
}

bool OutputFile::discard() noexcept {
  // Known by its identity while it is open, so that a file put under its
  // name since is never the one removed.
  struct stat opened {};
  const bool known = madeAgain([&] { return fstat(descriptorOf(handle), &opened); }) == 0;
  close();
  if (!known) return false;
  struct stat now {};
  // A name that no longer holds the file has none of it left to remove.
  if (madeAgain([&] { return lstat(name.data(), &now); }) != 0) return errno == ENOENT;
  if (!S_ISREG(now.st_mode) || now.st_dev != opened.st_dev || now.st_ino != opened.st_ino) {
    return true;
  }
  return madeAgain([&] { return unlink(name.data()); }) == 0 || errno == ENOENT;
}

InputFile::~InputFile() {
  if (handle != kClosed) ::close(descriptorOf(handle));
}

std::error_code InputFile::open(std::string_view fileName) {
  // O_NONBLOCK: a FIFO put in the file's place opens at once, to be
  // refused below, instead of holding up the run; reads of a regular file
  // never wait anyway.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int descriptor = -1;
  do {
    descriptor = ::open(fileName.data(), kFlags);
  } while (descriptor < 0 && resumeAfter(errno));
  if (descriptor < 0) return lastError();
  // Judged as opened, so that nothing can change between the check and the
  // reads.
  struct stat status {};
  std::error_code refused;
  if (fstat(descriptor, &status) != 0) {
    refused = lastError();
  } else if (S_ISDIR(status.st_mode)) {
    refused = std::make_error_code(std::errc::is_a_directory);
  } else if (!S_ISREG(status.st_mode)) {
    refused = Refusal::kNotRegularFile;
  }
  if (refused) {
    ::close(descriptor);
    return refused;
  }
  // Reads of a regular file never wait, but some FUSE file systems would
  // fail them rather than wait.
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags != -1) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  handle = descriptor;
  return {};
}

std::size_t InputFile::readOnce(char* out, std::size_t size) {
  for (;;) {
    const ssize_t read = ::read(descriptorOf(handle), out, size);
    if (read >= 0) return static_cast<std::size_t>(read);
    if (!resumeAfter(errno)) throw std::system_error(lastError());
  }
}

std::int64_t InputFile::seekSystem(std::int64_t offset, std::ios_base::seekdir way) {
  const int whence = way == std::ios_base::beg   ? SEEK_SET
                     : way == std::ios_base::cur ? SEEK_CUR
                                                 : SEEK_END;
  const off_t at = lseek(descriptorOf(handle), static_cast<off_t>(offset), whence);
  if (at < 0) throw std::system_error(lastError());
  return at;
}

// The name's bytes: the file systems of Linux tell names apart by them
// (FAT, exFAT and SMB folders, which fold case, are not told apart here).
std::string_view fileKey(std::string_view name, std::string*) { return name; }

std::error_code listRegularFiles(std::vector<std::string>* names) {
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir("."), &closedir);
  if (folder == nullptr) return lastError();
  for (;;) {
    errno = 0;
    const dirent* const entry = readdir(folder.get());
    if (entry == nullptr) return errno == 0 ? std::error_code() : lastError();
    // The kind that the listing gives spares a status, but for a link or
    // where the file system does not say.
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat status {};
      regular =
          fstatat(dirfd(folder.get()), entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
    }
    if (regular) names->emplace_back(entry->d_name);
  }
}

std::size_t longestFileName() {
  constexpr std::size_t kUsual = 255;
  const long longest = pathconf(".", _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : kUsual;
}

std::error_code longNameRefusal(std::initializer_list<std::string_view> pieces,
                                std::size_t longest) {
  std::size_t length = 0;
  for (const std::string_view piece : pieces) {
    if (const std::error_code refused = nameRefusal(piece)) return refused;
    length += piece.size();
  }
  return length > longest ? std::make_error_code(std::errc::filename_too_long) : std::error_code();
}

void keepWritesFromSignalling() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

// Bytes go to the terminal as they are.
struct ConsoleRedirection::Streams {};

ConsoleRedirection::ConsoleRedirection() = default;

ConsoleRedirection::~ConsoleRedirection() = default;

bool standardOutputIsStandardError() {
  struct stat output {};
  struct stat error {};
  return fstat(1, &output) == 0 && fstat(2, &error) == 0 && output.st_dev == error.st_dev &&
         output.st_ino == error.st_ino;
}

void keepStandardStreamsOpen() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one. The read end of a pipe whose
    // write end is closed at once: a write to it fails, a read finds the
    // end, and it needs no file, so it is there even where nothing can be
    // opened. /dev/null, read-only, only when no pipe can be made.
    int ends[2];
    if (pipe(ends) == 0) {
      ::close(ends[1]);
    } else {
      ::open("/dev/null", O_RDONLY);
    }
  }
}

InterruptGuard::InterruptGuard() {
  static_assert(sizeof kInterruptions / sizeof kInterruptions[0] == kSignals);
  interruption = 0;
  struct sigaction action {};
  action.sa_handler = onInterruption;
  // No SA_RESTART: a call that waits returns, and the letter pass sees the
  // interruption at once.
  action.sa_flags = 0;
  sigemptyset(&action.sa_mask);
  for (const int signal : kInterruptions) sigaddset(&action.sa_mask, signal);
  for (int i = 0; i < kSignals; ++i) {
    // A signal that the caller ignores (nohup, a background job) stays so.
    if (sigaction(kInterruptions[i], nullptr, &replaced[i]) != 0 ||
        replaced[i].sa_handler == SIG_IGN) {
      continue;
    }
    installed[i] = sigaction(kInterruptions[i], &action, nullptr) == 0;
  }
}

InterruptGuard::~InterruptGuard() {
  // Handlers first: a signal after this does what it did before the guard.
  for (int i = 0; i < kSignals; ++i) {
    if (installed[i]) sigaction(kInterruptions[i], &replaced[i], nullptr);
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
