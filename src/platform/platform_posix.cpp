#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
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

// Opening files: three routes.
//
//   a new letter            openLetter(): the exclusive create, which makes
//                           the file, so nothing more is checked;
//   an existing letter name openExistingLetter(): the name as it stands,
//                           waited for under a lease, judged, checked after
//                           a wait, or where others make names, to hold the
//                           file still, then emptied; a name that no longer
//                           does starts the letter over;
//   the registration file   openForReading(): the name, not followed; a
//                           link on it resolved a name at a time
//                           (openThroughLinks()), every link on the way
//                           judged as protected_symlinks would judge it.
//
// Every open goes through openAt(), which keeps the retry rule (retried())
// and the descriptors above the standard streams, and is told by its caller
// whether it makes the file. A lease holds up only waitForLease(), which
// reopens the file it judged through /proc (reopenThroughProc()). What an
// open of a name found there is judged by judgeOpened(). Each returns no
// error and sets a Descriptor, or returns the error.

// A call that a signal cut short is made again, unless the user asked the
// run to end.
bool resumeAfter(int error) { return error == EINTR && interruption == 0; }

// Makes call, which returns -1 with errno when it fails, again as
// resumeAfter() says. Returns what its last making returned.
template <typename Call>
auto retried(const Call& call) {
  auto result = call();
  while (result == -1 && resumeAfter(errno)) result = call();
  return result;
}

// A descriptor owned, closed when the owner is done with it.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int descriptor) : descriptor(descriptor) {}
  Descriptor(Descriptor&& other) noexcept : descriptor(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(-1); }

  int get() const { return descriptor; }

  // Hands the descriptor to the caller, who closes it.
  int release() {
    const int held = descriptor;
    descriptor = -1;
    return held;
  }

 private:
  void reset(int next) {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = next;
  }

  int descriptor = -1;
};

// Whether error is the system's code, told without the comparison of
// conditions that comparing with std::errc makes, as every letter's open
// asks.
bool failedWith(const std::error_code& error, std::errc code) {
  return error.value() == static_cast<int>(code) && error.category() == std::generic_category();
}

// Whether name, in folder, holds the very file that status is of; sets
// *named to the name's own status. A second name taken away again between
// an open and its fstat shows in neither, so a link count is trusted only
// from the name that stands.
bool stillNamed(int folder, const char* name, const struct stat& status, struct stat* named) {
  return retried([&] { return fstatat(folder, name, named, AT_SYMLINK_NOFOLLOW); }) == 0 &&
         named->st_dev == status.st_dev && named->st_ino == status.st_ino;
}

// Closes descriptor and removes name, in folder, only if it still holds the
// regular file that descriptor has open, known by its identity, so that a
// file put under the name since is never the one removed. Returns false
// when the file may still be under the name: its identity or the name's
// status could not be read, or the removal failed; else true.
bool closeAndRemoveIfStill(int folder, const char* name, int descriptor) {
  struct stat opened {};
  const bool known = retried([&] { return fstat(descriptor, &opened); }) == 0;
  ::close(descriptor);
  if (!known) return false;
  struct stat now {};
  // A name that no longer holds the file has none of it left to remove.
  if (retried([&] { return fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW); }) != 0) {
    return errno == ENOENT;
  }
  if (!S_ISREG(now.st_mode) || now.st_dev != opened.st_dev || now.st_ino != opened.st_ino) {
    return true;
  }
  return retried([&] { return unlinkat(folder, name, 0); }) == 0 || errno == ENOENT;
}

// Below this are the standard streams: a file of the program's on one of
// them would take the lines written there.
constexpr int kFirstFileDescriptor = 3;

// What an open makes, as its caller knows: only an exclusive create is
// sure to have made the file it opens.
enum class Makes { kNothing, kNewFile };

// Opens name in folder as openat(2) does, with mode 0666 where it creates,
// on a descriptor above the standard streams even where one was closed and
// nothing could stand in for it: one taken is moved up, which costs a
// comparison where the streams are open. A new file that cannot be moved
// up is removed again; a file the open did not make never is. Sets *opened
// or returns the system's error.
std::error_code openAt(int folder, const char* name, int flags, Makes makes, Descriptor* opened) {
  const int descriptor = retried([&] { return ::openat(folder, name, flags, 0666); });
  if (descriptor < 0) return lastError();
  if (descriptor >= kFirstFileDescriptor) {
    *opened = Descriptor(descriptor);
    return {};
  }
  const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, kFirstFileDescriptor);
  const std::error_code error = lastError();
  if (moved < 0 && makes == Makes::kNewFile) {
    closeAndRemoveIfStill(folder, name, descriptor);
  } else {
    ::close(descriptor);
  }
  if (moved < 0) return error;
  *opened = Descriptor(moved);
  return {};
}

// The one judge of what an open opened: sets *status to its status, and
// returns no error for a regular file, else why it is not opened as one (a
// link opened as itself, a folder, anything else), or the system's error
// where the status cannot be read.
std::error_code judgeOpened(int descriptor, struct stat* status) {
  if (retried([&] { return fstat(descriptor, status); }) != 0) return lastError();
  if (S_ISREG(status->st_mode)) return {};
  if (S_ISLNK(status->st_mode)) return Refusal::kSymbolicLink;
  if (S_ISDIR(status->st_mode)) return std::make_error_code(std::errc::is_a_directory);
  return Refusal::kNotRegularFile;
}

// Opens again, with flags, the regular file that path (an O_PATH
// descriptor) has open and status describes, by its entry under
// /proc/self/fd, which opens that very file whatever its name holds by now
// and waits, as any open, for a lease on it to be broken. Only the proc
// file system is trusted there, and only a reopen of the same file taken:
// elsewhere, as where there is no /proc, returns
// std::errc::operation_would_block.
std::error_code reopenThroughProc(int path, const struct stat& status, int flags,
                                  Descriptor* opened) {
  const std::error_code absent = std::make_error_code(std::errc::operation_would_block);
  // /proc itself, not followed, must be the proc file system, and so its
  // self the kernel's own; a link in a /proc of another kind could lead to
  // another process's descriptors.
  const auto isProc = [](const Descriptor& folder) {
    struct statfs system {};
    return retried([&] { return fstatfs(folder.get(), &system); }) == 0 &&
           system.f_type == PROC_SUPER_MAGIC;
  };
  constexpr int kFolder = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  Descriptor proc;
  Descriptor entries;
  if (openAt(AT_FDCWD, "/proc", kFolder, Makes::kNothing, &proc) || !isProc(proc) ||
      openAt(proc.get(), "self/fd", kFolder, Makes::kNothing, &entries) || !isProc(entries)) {
    return absent;
  }
  char entry[16];
  std::snprintf(entry, sizeof entry, "%d", path);
  // The entry leads to the file judged, or nothing is opened through it
  // that could wait.
  struct stat led {};
  if (retried([&] { return fstatat(entries.get(), entry, &led, 0); }) != 0 ||
      led.st_dev != status.st_dev || led.st_ino != status.st_ino) {
    return absent;
  }
  Descriptor reopened;
  if (const std::error_code error =
          openAt(entries.get(), entry, flags, Makes::kNothing, &reopened)) {
    return failedWith(error, std::errc::no_such_file_or_directory) ? absent : error;
  }
  struct stat now {};
  if (retried([&] { return fstat(reopened.get(), &now); }) != 0) return lastError();
  if (now.st_dev != status.st_dev || now.st_ino != status.st_ino) return absent;
  *opened = std::move(reopened);
  return {};
}

// For an open of name in folder with flags, which hold O_NONBLOCK, that
// failed with EWOULDBLOCK, which a regular file does only under another's
// lease (a file server's oplock or delegation): opens the file again and
// waits, as any open waits, for the lease to be broken. Only a regular
// file is waited for: a FIFO put under the name never holds up the run. A
// link is followed unless flags hold O_NOFOLLOW (then
// std::errc::too_many_symbolic_link_levels, as the open says). Sets
// *opened or returns the error.
std::error_code waitForLease(int folder, const char* name, int flags, Descriptor* opened) {
  Descriptor path;
  if (const std::error_code unreached =
          openAt(folder, name, O_PATH | O_CLOEXEC | (flags & O_NOFOLLOW), Makes::kNothing, &path)) {
    return unreached;
  }
  struct stat status {};
  if (const std::error_code refused = judgeOpened(path.get(), &status)) {
    return refused == Refusal::kSymbolicLink
               ? std::make_error_code(std::errc::too_many_symbolic_link_levels)
               : refused;
  }
  // Without O_CREAT, as the file is there, and without O_NOFOLLOW: the
  // entry under /proc is a link to it.
  return reopenThroughProc(path.get(), status, flags & ~(O_NONBLOCK | O_NOFOLLOW | O_CREAT),
                           opened);
}

// Opens name in folder with flags, which hold O_NONBLOCK, as openAt()
// does, for a file that the open does not make, waiting for a lease as
// waitForLease() does. Sets *opened or returns the error.
std::error_code openWaiting(int folder, const char* name, int flags, Descriptor* opened) {
  const std::error_code error = openAt(folder, name, flags, Makes::kNothing, opened);
  if (!failedWith(error, std::errc::operation_would_block)) return error;
  return waitForLease(folder, name, flags, opened);
}

// O_NONBLOCK: a FIFO without a reader fails at once instead of holding up
// the run; it changes nothing for a regular file. O_NOCTTY: a terminal
// named like a letter never becomes the program's. O_NOFOLLOW: a link under
// the name would write the letter elsewhere.
constexpr int kLetterFlags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;

// The identity of the file whose status is status.
FileIdentity identityOf(const struct stat& status) {
  FileIdentity identity;
  identity.volume = static_cast<std::uint64_t>(status.st_dev);
  identity.low = static_cast<std::uint64_t>(status.st_ino);
  return identity;
}

// Opens the file that already stands under a letter's name when it is a
// regular file of one name, and empties it; anything else is refused and
// left as it is: a link, whose target would take the letter, and a file of
// other names, which they would show. After a wait for a lease, in which
// the holder may have moved or removed the file, and where others may make
// names (shared), the name must still hold it, its link count read from the
// name: else sets *startOver, for the letter's open to begin again. Sets
// *opened and *status, or returns the error.
std::error_code openExistingLetter(const char* name, bool shared, Descriptor* opened,
                                   struct stat* status, bool* startOver) {
  // O_CREAT, so that the kernel's protected_regular and protected_fifos
  // rules judge it as any creating open in a sticky shared folder (another
  // user's file there is refused); a name freed since is made anew, by an
  // open that cannot tell that it made it.
  const int flags = kLetterFlags | O_CREAT;
  std::error_code error = openAt(AT_FDCWD, name, flags, Makes::kNothing, opened);
  const bool waited = failedWith(error, std::errc::operation_would_block);
  if (waited) {
    error = waitForLease(AT_FDCWD, name, flags, opened);
    *startOver = failedWith(error, std::errc::no_such_file_or_directory);
  }
  if (failedWith(error, std::errc::too_many_symbolic_link_levels)) return Refusal::kSymbolicLink;
  // What no regular file fails with: a FIFO without a reader, a socket.
  if (failedWith(error, std::errc::no_such_device_or_address)) return Refusal::kNotRegularFile;
  if (error) return error;
  if (const std::error_code refused = judgeOpened(opened->get(), status)) return refused;
  // The name must still hold the file where the holder of a lease may have
  // moved it during the wait, or where others may make names and a second
  // one may have come and gone since the open.
  struct stat named = *status;
  if ((waited || shared) && !stillNamed(AT_FDCWD, name, *status, &named)) {
    *startOver = true;
    return std::make_error_code(std::errc::no_such_file_or_directory);
  }
  if (named.st_nlink != 1) return Refusal::kOtherNames;
  if (retried([&] { return ftruncate(opened->get(), 0); }) != 0) return lastError();
  return {};
}

// Whether the current folder is one of the file systems that cannot hold
// some characters in a name (FAT, exFAT, NTFS, a Windows share, or FUSE,
// which serves such disks), and still there: only then does a failed
// create of a name holding one say that it cannot be held. Two calls, made
// only for such a failure.
bool holdsFewerCharacters() {
  constexpr decltype(statfs::f_type) kFewer[] = {
      MSDOS_SUPER_MAGIC,
      EXFAT_SUPER_MAGIC,
      FUSE_SUPER_MAGIC,
      CIFS_SUPER_MAGIC,
      static_cast<decltype(statfs::f_type)>(0xFE534D42),  // SMB2
      0x5346544e,                                         // NTFS
      0x7366746e,                                         // NTFS3
  };
  struct statfs system {};
  struct stat folder {};
  if (statfs(".", &system) != 0 || stat(".", &folder) != 0 || folder.st_nlink == 0) return false;
  for (const auto type : kFewer) {
    if (system.f_type == type) return true;
  }
  return false;
}

// How often a letter's open begins again when its name was moved during
// the wait for a lease: enough for a holder or two, not for one that never
// lets the name be.
constexpr int kLetterOpenTries = 4;

// Opens the letter name for writing: made new, or the existing file
// emptied, as openExistingLetter() judges it. Sets *opened and *found
// (whether the name held a file already), and for a file found its
// *identity, from the status it was judged by; or returns the error. A
// create that failed for a character the folder cannot hold says so.
std::error_code openLetter(const char* name, bool shared, Descriptor* opened, bool* found,
                           FileIdentity* identity) {
  for (int tries = 1;; ++tries) {
    // The usual case: a file made new is this folder's own, with nothing
    // more to check.
    const std::error_code made =
        openAt(AT_FDCWD, name, kLetterFlags | O_CREAT | O_EXCL, Makes::kNewFile, opened);
    if (!made) {
      *found = false;
      return {};
    }
    if (!failedWith(made, std::errc::file_exists)) {
      const std::error_code unheld = unheldNameRefusal(name, made);
      return unheld != made && holdsFewerCharacters() ? unheld : made;
    }
    bool startOver = false;
    struct stat status {};
    const std::error_code error = openExistingLetter(name, shared, opened, &status, &startOver);
    if (!error) {
      *found = true;
      *identity = identityOf(status);
      return {};
    }
    if (!startOver) return error;
    if (tries == kLetterOpenTries || interruption != 0) {
      return std::make_error_code(std::errc::operation_would_block);
    }
  }
}

// The most links followed on the way to a file, as the kernel follows.
constexpr int kMostLinks = 40;

// Whether someone but the user could have made a name in folder: it is
// another's, or its group or others may write to it.
bool othersMayWriteTo(int folder) {
  struct stat status {};
  return retried([&] { return fstatat(folder, ".", &status, 0); }) != 0 ||
         status.st_uid != geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The part of a path still to walk, a name at a time from its start, with
// room before it for the targets of the links met on the way.
class PathToWalk {
 public:
  // Returns false when path does not fit.
  bool start(std::string_view path) { return putBefore(path); }

  // Whether no name is left, only slashes.
  bool done() {
    while (at < sizeof room && room[at] == '/') ++at;
    return at == sizeof room;
  }

  // Sets *name to the next name of the path, NUL-terminated, and *last to
  // whether it ends the path. Returns false for a name too long to be one.
  // Requires a path not done().
  bool next(char (&name)[NAME_MAX + 1], bool* last) {
    std::size_t end = at;
    while (end < sizeof room && room[end] != '/') ++end;
    if (end - at > NAME_MAX) return false;
    std::copy(room + at, room + end, name);
    name[end - at] = '\0';
    at = end;
    std::size_t after = at;
    while (after < sizeof room && room[after] == '/') ++after;
    *last = after == sizeof room;
    return true;
  }

  // Walks path, then what was left. Returns false when it does not fit.
  bool putBefore(std::string_view path) {
    if (path.size() + 1 > at) return false;
    room[--at] = '/';
    at -= path.size();
    std::copy(path.begin(), path.end(), room + at);
    return true;
  }

 private:
  char room[2 * PATH_MAX] = {};
  std::size_t at = sizeof room;  // where the rest starts; the room ends it
};

// Opens what the link name, in the current folder, leads to, with flags, a
// name at a time from descriptors, so that what was judged is what is
// followed: each link on the way must be the user's own or owned by the
// owner of the folder that holds it, as the kernel's protected_symlinks
// rule would follow it in a folder that others may write to. Sets *opened,
// *folder to the folder that holds the file's name and lastName to that
// name, or returns the error.
std::error_code openThroughLinks(const char* name, int flags, Descriptor* opened,
                                 Descriptor* folder, char (&lastName)[NAME_MAX + 1]) {
  PathToWalk path;
  if (!path.start(name)) return std::make_error_code(std::errc::filename_too_long);
  if (const std::error_code error =
          openAt(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC, Makes::kNothing, folder)) {
    return error;
  }
  char step[NAME_MAX + 1];
  bool last = false;
  for (int links = 0; !path.done();) {
    if (!path.next(step, &last)) return std::make_error_code(std::errc::filename_too_long);
    const std::string_view here = step;
    if (here == "." || here == "..") {
      if (here == "..") {
        if (const std::error_code error = openAt(
                folder->get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC, Makes::kNothing, folder)) {
          return error;
        }
      }
      if (last) return std::make_error_code(std::errc::is_a_directory);
      continue;
    }
    if (last) {
      const std::error_code error = openWaiting(folder->get(), step, flags, opened);
      if (!error) std::memcpy(lastName, step, sizeof step);
      if (!failedWith(error, std::errc::too_many_symbolic_link_levels)) return error;
    }
    Descriptor node;
    struct stat status {};
    if (const std::error_code error =
            openAt(folder->get(), step, O_PATH | O_NOFOLLOW | O_CLOEXEC, Makes::kNothing, &node)) {
      return error;
    }
    if (retried([&] { return fstat(node.get(), &status); }) != 0) return lastError();
    if (S_ISDIR(status.st_mode)) {
      if (last) return std::make_error_code(std::errc::is_a_directory);
      *folder = std::move(node);
      continue;
    }
    if (++links > kMostLinks) return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    if (!S_ISLNK(status.st_mode)) {
      if (!last) return std::make_error_code(std::errc::not_a_directory);
      // No longer the link that the open met: that open again.
      path.putBefore(step);
      continue;
    }
    struct stat holder {};
    if (retried([&] { return fstat(folder->get(), &holder); }) != 0) return lastError();
    if (status.st_uid != geteuid() && status.st_uid != holder.st_uid) {
      return links == 1 ? Refusal::kOthersLink : Refusal::kOthersLinkOnWay;
    }
    // The target read from the very link judged.
    char target[PATH_MAX + 1];
    const ssize_t size = retried([&] { return readlinkat(node.get(), "", target, sizeof target); });
    if (size < 0) return lastError();
    if (size == 0) return std::make_error_code(std::errc::no_such_file_or_directory);
    if (static_cast<std::size_t>(size) == sizeof target ||
        !path.putBefore(std::string_view(target, static_cast<std::size_t>(size)))) {
      return std::make_error_code(std::errc::filename_too_long);
    }
    if (target[0] == '/') {
      if (const std::error_code error =
              openAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC, Makes::kNothing, folder)) {
        return error;
      }
    }
  }
  // A link to "/" or to a path of slashes alone.
  return std::make_error_code(std::errc::is_a_directory);
}

// Opens the regular file name for reading, a link on it followed as
// openThroughLinks() allows. Sets *opened or returns the error.
std::error_code openForReading(const char* name, Descriptor* opened) {
  // O_NONBLOCK: a FIFO put in the file's place opens at once, to be
  // refused below, instead of holding up the run; reads of a regular file
  // never wait anyway. O_NOFOLLOW first: a plain file costs no more than
  // it would without links.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  Descriptor folder;                 // the folder of the file's name, where not the current one
  char lastName[NAME_MAX + 1] = {};  // and its name there
  std::error_code error = openWaiting(AT_FDCWD, name, kFlags | O_NOFOLLOW, opened);
  if (failedWith(error, std::errc::too_many_symbolic_link_levels)) {
    error = openThroughLinks(name, kFlags | O_NOFOLLOW, opened, &folder, lastName);
  }
  if (error) return error;
  // Judged as opened, so that nothing can change between the check and the
  // reads.
  struct stat status {};
  if (const std::error_code refused = judgeOpened(opened->get(), &status)) return refused;
  // A second name that another could have made would read whatever file
  // of the user's they linked to; judged by the name that stands.
  const bool walked = folder.get() >= 0;
  const int holder = walked ? folder.get() : AT_FDCWD;
  if (othersMayWriteTo(holder)) {
    struct stat named {};
    if (!stillNamed(holder, walked ? lastName : name, status, &named) || named.st_nlink > 1) {
      return Refusal::kSharedHardLink;
    }
  }
  // Reads of a regular file never wait, but some FUSE file systems would
  // fail them rather than wait.
  const int flags = fcntl(opened->get(), F_GETFL);
  if (flags != -1) fcntl(opened->get(), F_SETFL, flags & ~O_NONBLOCK);
  return {};
}

}  // namespace

bool folderIdentifiesFiles() {
  struct statfs folder {};
  return statfs(".", &folder) == 0 && folder.f_type != FUSE_SUPER_MAGIC;
}

FileIdentity identityOfName(const char* fileName) noexcept {
  struct stat status {};
  if (retried([&] { return fstatat(AT_FDCWD, fileName, &status, AT_SYMLINK_NOFOLLOW); }) != 0) {
    return {};
  }
  return S_ISREG(status.st_mode) ? identityOf(status) : FileIdentity();
}

bool othersMayMakeNames() { return othersMayWriteTo(AT_FDCWD); }

OutputFile::~OutputFile() {
  if (isOpen()) ::close(descriptorOf(handle));
}

std::error_code OutputFile::open(std::string_view fileName, bool othersMakeNames) {
  if (const std::error_code refused = nameRefusal(fileName)) return refused;
  Descriptor opened;
  if (const std::error_code error =
          openLetter(fileName.data(), othersMakeNames, &opened, &existing, &fileIdentity)) {
    return error;
  }
  handle = opened.release();
  name = fileName;
  return {};
}

FileIdentity OutputFile::identity() const {
  if (existing) return fileIdentity;
  // Not zeroed, as a new file's status is asked only when needed: fstat
  // fills it or fails.
  struct stat status;
  if (retried([&] { return fstat(descriptorOf(handle), &status); }) != 0) return {};
  return identityOf(status);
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
  return closeAndRemoveIfStill(AT_FDCWD, name.data(), descriptor);
}

InputFile::~InputFile() {
  if (handle != kClosed) ::close(descriptorOf(handle));
}

std::error_code InputFile::open(std::string_view fileName) {
  Descriptor opened;
  if (const std::error_code error = openForReading(fileName.data(), &opened)) return error;
  handle = opened.release();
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

std::error_code listRegularFiles(std::vector<std::string>* names) {
  // Opened as every file of the program is, never on a standard stream.
  Descriptor descriptor;
  if (const std::error_code error =
          openAt(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, Makes::kNothing, &descriptor)) {
    return error;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(fdopendir(descriptor.get()), &closedir);
  if (folder == nullptr) return lastError();
  descriptor.release();  // the listing's now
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
