#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <climits>
#include <cstdio>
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

// Below this are the standard streams: a file of the program's on one of
// them would take the lines written there.
constexpr int kFirstFileDescriptor = 3;

// Closes descriptor and removes name only if it still holds the regular
// file that descriptor has open, known by its identity, so that a file put
// under the name since is never the one removed. Returns false when the
// file may still be under the name: its identity or the name's status could
// not be read, or the removal failed; else true.
bool closeAndRemoveIfStill(const char* name, int descriptor) {
  struct stat opened {};
  const bool known = madeAgain([&] { return fstat(descriptor, &opened); }) == 0;
  ::close(descriptor);
  if (!known) return false;
  struct stat now {};
  // A name that no longer holds the file has none of it left to remove.
  if (madeAgain([&] { return lstat(name, &now); }) != 0) return errno == ENOENT;
  if (!S_ISREG(now.st_mode) || now.st_dev != opened.st_dev || now.st_ino != opened.st_ino) {
    return true;
  }
  return madeAgain([&] { return unlink(name); }) == 0 || errno == ENOENT;
}

// Opens name as open(2) does, made again when a signal cut it short, on a
// descriptor above the standard streams even where one was closed and
// nothing could stand in for it: one taken is moved up, which costs a
// comparison where the streams are open. A file that the open made, and
// that cannot be moved up, is removed again. Returns the descriptor, or -1
// with errno set.
int openFile(const char* name, int flags, mode_t mode = 0) {
  int descriptor = -1;
  do {
    descriptor = ::open(name, flags, mode);
  } while (descriptor < 0 && resumeAfter(errno));
  if (descriptor < 0 || descriptor >= kFirstFileDescriptor) return descriptor;
  const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, kFirstFileDescriptor);
  const int error = errno;
  if (moved < 0 && (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
    closeAndRemoveIfStill(name, descriptor);
  } else {
    ::close(descriptor);
  }
  errno = error;
  return moved;
}

// Why a name that holds what status shows, not a regular file, is not
// opened as one.
std::error_code refusalOf(const struct stat& status) {
  if (S_ISLNK(status.st_mode)) return Refusal::kSymbolicLink;
  if (S_ISDIR(status.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  return Refusal::kNotRegularFile;
}

// For a non-blocking open of name with flags that failed with EWOULDBLOCK,
// which a regular file does only under another's lease (a file server's
// oplock or delegation): opens it again and waits, as any open waits, for
// the lease to be broken. Only a regular file is waited for, and only the
// very file judged, reopened through its descriptor, so that a FIFO put
// under the name never holds up the run. pathFlags is O_NOFOLLOW or 0, as
// the first open followed links. Sets *descriptor and returns no error, or
// returns the error: EWOULDBLOCK again where /proc is not there to reopen
// through.
std::error_code openWaitingForLease(const char* name, int flags, int pathFlags, int* descriptor) {
  const int path = openFile(name, O_PATH | O_CLOEXEC | pathFlags);
  if (path < 0) return lastError();
  std::error_code error;
  struct stat status {};
  if (fstat(path, &status) != 0) {
    error = lastError();
  } else if (!S_ISREG(status.st_mode)) {
    error = refusalOf(status);
  } else {
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", path);
    // Without O_NOFOLLOW: the name under /proc is a link to the file; and
    // without O_CREAT, as the file is there.
    *descriptor = openFile(self, flags & ~(O_NONBLOCK | O_NOFOLLOW | O_CREAT));
    if (*descriptor < 0) {
      error =
          errno == ENOENT ? std::make_error_code(std::errc::operation_would_block) : lastError();
    }
  }
  ::close(path);
  return error;
}

// Opens name with flags, waiting for a lease as above; a link followed
// unless flags hold O_NOFOLLOW. Sets *descriptor or returns the error.
std::error_code openWaitingAsAnyOpen(const char* name, int flags, int* descriptor) {
  *descriptor = openFile(name, flags, 0666);
  if (*descriptor >= 0) return {};
  if (errno != EWOULDBLOCK) return lastError();
  return openWaitingForLease(name, flags, flags & O_NOFOLLOW, descriptor);
}

// Opens what the link open as link leads to, with flags: the target read
// from that very link, so no link put under its name since is followed.
// Sets *descriptor or returns the error.
std::error_code openTargetOf(int link, int flags, int* descriptor) {
  char target[PATH_MAX + 1];
  const ssize_t size = readlinkat(link, "", target, sizeof target);
  if (size < 0) return lastError();
  if (static_cast<std::size_t>(size) == sizeof target) {
    return std::make_error_code(std::errc::filename_too_long);
  }
  target[size] = '\0';
  return openWaitingAsAnyOpen(target, flags, descriptor);
}

// Opens what the link name leads to, with flags, when the link is one that
// the kernel's protected_symlinks rule would follow in a folder that others
// may write to: owned by the user who runs the program or by the folder's
// owner. Sets *descriptor or returns the error.
std::error_code openThroughLink(const char* name, int flags, int* descriptor) {
  const int link = openFile(name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (link < 0) return lastError();
  std::error_code error;
  struct stat status {};
  struct stat folder {};
  if (fstat(link, &status) != 0 || stat(".", &folder) != 0) {
    error = lastError();
  } else if (!S_ISLNK(status.st_mode)) {
    // Swapped for a file since the first open: as that open would have
    // found it, never followed.
    error = openWaitingAsAnyOpen(name, flags | O_NOFOLLOW, descriptor);
  } else if (status.st_uid != geteuid() && status.st_uid != folder.st_uid) {
    error = Refusal::kOthersLink;
  } else {
    error = openTargetOf(link, flags, descriptor);
  }
  ::close(link);
  return error;
}

// O_NONBLOCK: a FIFO without a reader fails at once instead of holding up
// the run; it changes nothing for a regular file. O_NOCTTY: a terminal
// named like a letter never becomes the program's. O_NOFOLLOW: a link under
// the name would write the letter elsewhere.
constexpr int kLetterFlags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;

// The identity of the file open as descriptor; unknown when its status
// cannot be read.
FileIdentity identityOf(int descriptor) {
  // Not zeroed first, as every letter asks: fstat fills it or fails.
  struct stat status;
  if (madeAgain([&] { return fstat(descriptor, &status); }) != 0) return {};
  FileIdentity identity;
  identity.volume = static_cast<std::uint64_t>(status.st_dev);
  identity.low = static_cast<std::uint64_t>(status.st_ino);
  return identity;
}

// Opens the file that already stands under a letter's name when it is a
// regular file of one name, and empties it; anything else is refused and
// left as it is: a link, whose target would take the letter, and a file of
// other names, which they would show. Sets *descriptor or returns the
// error.
std::error_code openExistingLetter(const char* name, int* descriptor) {
  // O_CREAT, so that the kernel's protected_regular and protected_fifos
  // rules judge it as any creating open in a sticky shared folder (another
  // user's file there is refused); a name freed since is made anew.
  std::error_code error = openWaitingAsAnyOpen(name, kLetterFlags | O_CREAT, descriptor);
  if (error) {
    if (error == std::errc::too_many_symbolic_link_levels) return Refusal::kSymbolicLink;
    // What no regular file fails with: a FIFO without a reader, a socket.
    if (error == std::errc::no_such_device_or_address) return Refusal::kNotRegularFile;
    return error;
  }
  struct stat status {};
  if (fstat(*descriptor, &status) != 0) {
    error = lastError();
  } else {
    error = S_ISREG(status.st_mode) ? std::error_code() : refusalOf(status);
    if (!error && status.st_nlink != 1) error = Refusal::kOtherNames;
    if (!error && madeAgain([&] { return ftruncate(*descriptor, 0); }) != 0) error = lastError();
  }
  if (error) ::close(*descriptor);
  return error;
}

}  // namespace

OutputFile::~OutputFile() {
  if (isOpen()) ::close(descriptorOf(handle));
}

std::error_code OutputFile::open(std::string_view fileName) {
  if (const std::error_code refused = nameRefusal(fileName)) return refused;
  // The usual case: a file made new is this folder's own, with nothing
  // more to check.
  int descriptor = openFile(fileName.data(), kLetterFlags | O_CREAT | O_EXCL, 0666);
  const bool found = descriptor < 0 && errno == EEXIST;
  if (descriptor < 0) {
    if (!found) return unheldNameRefusal(fileName, lastError());
    if (const std::error_code error = openExistingLetter(fileName.data(), &descriptor)) {
      return error;
    }
  }
  handle = descriptor;
  name = fileName;
  existing = found;
  opened = identityOf(descriptor);
  return {};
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
  const int descriptor = descriptorOf(handle);
  handle = kClosed;
  return closeAndRemoveIfStill(name.data(), descriptor);
}

InputFile::~InputFile() {
  if (handle != kClosed) ::close(descriptorOf(handle));
}

std::error_code InputFile::open(std::string_view fileName) {
  // O_NONBLOCK: a FIFO put in the file's place opens at once, to be
  // refused below, instead of holding up the run; reads of a regular file
  // never wait anyway. O_NOFOLLOW first: a link is followed only as
  // openThroughLink() allows, and a plain file costs no more than before.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  int descriptor = -1;
  std::error_code opened = openWaitingAsAnyOpen(fileName.data(), kFlags | O_NOFOLLOW, &descriptor);
  if (opened == std::errc::too_many_symbolic_link_levels) {
    opened = openThroughLink(fileName.data(), kFlags, &descriptor);
  }
  if (opened) return opened;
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

std::int64_t InputFile::seekSystem(std::int64_t offset, int whence) {
  const off_t at = lseek(descriptorOf(handle), static_cast<off_t>(offset), whence);
  if (at < 0) throw std::system_error(lastError());
  return at;
}

bool folderIdentifiesFiles() {
  constexpr decltype(statfs::f_type) kFuseMagic = 0x65735546;
  struct statfs folder {};
  return statfs(".", &folder) == 0 && folder.f_type != kFuseMagic;
}

std::error_code listRegularFiles(std::vector<std::string>* names) {
  // Opened as every file of the program is, never on a standard stream.
  const int descriptor = openFile(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return lastError();
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(fdopendir(descriptor), &closedir);
  if (folder == nullptr) {
    const std::error_code error = lastError();
    ::close(descriptor);
    return error;
  }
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

std::error_code currentFolder(std::string* path) {
  // Most paths fit the first size; a deeper one grows it until it fits.
  path->assign(256, '\0');
  while (getcwd(path->data(), path->size()) == nullptr) {
    if (errno != ERANGE) {
      const std::error_code error = lastError();
      path->clear();
      return error;
    }
    path->assign(path->size() * 2, '\0');
  }
  path->resize(std::char_traits<char>::length(path->c_str()));
  return {};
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
