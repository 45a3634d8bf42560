#ifndef CONFERENCE_LETTERS_PLATFORM_PLATFORM_H_
#define CONFERENCE_LETTERS_PLATFORM_PLATFORM_H_

// Every call into the operating system beyond the standard library. One
// source file per platform implements this header: platform_posix.cpp and
// platform_win32.cpp; input_file.cpp holds what InputFile does the same on
// both.

#ifndef _WIN32
// POSIX declares struct sigaction in <signal.h>, not in <csignal>.
#include <signal.h>  // NOLINT(modernize-deprecated-headers)
#endif

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ios>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace conference::platform {

// The names below are names in the current directory, each followed in
// memory by a NUL.

// What tells an open file apart from every other file of its system while
// it exists: on POSIX st_dev and st_ino, on Windows the volume serial number
// and the file id. Unknown where the system gave an id of zero (or, on
// Windows, of all ones).
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t high = 0;  // the upper half of Windows' 128-bit ids
  std::uint64_t low = 0;

  bool isKnown() const { return high != 0 || low != 0; }
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && high == other.high && low == other.low;
  }
};

// Returns whether the files of the current folder are told apart by their
// identity: not on POSIX where a FUSE file system holds the folder, whose
// library numbers a file anew for each name it is looked up by. One call
// into the system.
bool folderIdentifiesFiles();

// Returns the identity of the regular file under fileName, not followed
// where it is a link; unknown for anything else, or where its status cannot
// be read. One call into the system. Requires fileName followed in memory by
// a NUL.
FileIdentity identityOfName(const char* fileName) noexcept;

// Returns whether others than the user may make names in the current
// folder: it is another's, or its group or others may write to it. One call
// into the system.
bool othersMayMakeNames();

// A file of the current directory open for writing, with no buffer
// between the caller and the system. Owns its descriptor (on Windows its
// handle) from a successful open() until close() or discard(); closes it on
// destruction if neither was called.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Creates fileName for writing, or empties the regular file of that one
  // name that stands there; others may read and write it meanwhile.
  // Waits, as any open, for a file that another holds a lease on, never for
  // a reader; on POSIX a file that the lease's holder moved or removed
  // meanwhile is left, and the letter made anew under its name.
  // Returns no error when the file is open.
  // Returns a Refusal for a name that the platform's rule refuses
  // (file_names.h), or for a character that the folder's file system
  // refused (unheldNameRefusal()).
  // Returns a Refusal for what stands under the name, left as it is: a
  // symbolic link (on Windows a name surrogate; other reparse points are
  // written through their filter), a file with other names, anything but a
  // regular file, and on Windows a read-only file.
  // Returns the system's error otherwise, and std::errc::not_enough_memory
  // on Windows without the memory for the name in UTF-16.
  // othersMakeNames, from othersMayMakeNames() asked once for a folder's
  // letters: whether a second name may come and go under fileName since
  // the open, so that its link count is read from the name again.
  // Requires a file that is not open; fileName, followed in memory by a
  // NUL, must outlive this object. Never throws.
  std::error_code open(std::string_view fileName, bool othersMakeNames = true);

  bool isOpen() const { return handle != kClosed; }

  // Whether open() found a file under the name, rather than making one.
  // Requires a successful open().
  bool foundExisting() const { return existing; }

  // Returns the identity of the file that open() opened, unknown where the
  // system gives none or cannot be asked. On POSIX a file made new costs a
  // call into the system, each time it is asked.
  // Requires a file that is open.
  FileIdentity identity() const;

  // Writes all of text, each LF as the platform's text line end (CR LF on
  // Windows). Returns no error when all of it went out, else the system's
  // error, also when the user's interruption cut the write short. Requires
  // an open file.
  std::error_code write(std::string_view text);

  // Closes the file. Returns the system's error for the close; the file is
  // closed either way. Requires an open file.
  std::error_code close();

  // Closes the file, ignoring errors, and removes it only if the name still
  // holds the very file that open() opened, known by its identity.
  // Whatever else holds the name by then stays: a symbolic link, a
  // directory, a device, another program's file.
  // On POSIX, where no call removes by descriptor, the moment between the
  // name's status and its removal is not guarded.
  // Returns false when the file may still be under the name: its identity
  // or the name's status could not be read, or the removal failed; else
  // true.
  // Requires an open file: once it is closed, the file under the name may
  // be anyone's.
  bool discard() noexcept;

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle = kClosed;
  std::string_view name;  // what open() opened, or empty
  bool existing = false;
  FileIdentity fileIdentity;
#ifdef _WIN32
  std::wstring wideName;  // the name as it was opened, for removing it
#endif
};

// A regular file of the current directory open for reading, as a stream
// buffer with no buffer of its own: each read goes to the system. A read or
// seek that the system fails throws std::system_error with the system's
// error, as file buffers do. Owns its descriptor from a successful open()
// until it is destroyed.
class InputFile : public std::streambuf {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() override;

  // Opens fileName for reading and judges what it opened. Never waits for a
  // writer; waits, as any open, for a regular file that another holds a
  // lease on. On POSIX each symbolic link on the way to the file is followed
  // only when the user or the owner of its folder owns it.
  // Returns no error for a regular file.
  // Returns std::errc::is_a_directory for a folder and
  // Refusal::kNotRegularFile for anything else, which it closes again.
  // Returns Refusal::kOthersLink for another's link under fileName,
  // Refusal::kOthersLinkOnWay for one further on, and
  // Refusal::kSharedHardLink for a file of other names in a folder where
  // others may make names.
  // Returns the system's error otherwise.
  // Requires a file that is not open; fileName followed in memory by a NUL.
  // Throws std::bad_alloc on Windows without the memory for the name in
  // UTF-16.
  std::error_code open(std::string_view fileName);

 protected:
  std::streamsize xsgetn(char* out, std::streamsize size) override;
  int_type underflow() override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir way,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle = kClosed;
  char peeked = 0;  // the byte that underflow() read

  // The system's own calls, in each platform's source; both throw
  // std::system_error with the system's error. Reads up to size bytes into
  // out and returns how many, 0 at the end of the file.
  std::size_t readOnce(char* out, std::size_t size);
  // Moves the file by offset from whence (SEEK_SET, SEEK_CUR or SEEK_END)
  // and returns where it then stands.
  std::int64_t seekSystem(std::int64_t offset, int whence);
};

// Whether a name's bytes that are not UTF-8 are text of the ANSI code page,
// as Windows opens such a file and shows such a line on its console.
#ifdef _WIN32
inline constexpr bool kCodePageNames = true;
#else
inline constexpr bool kCodePageNames = false;
#endif

// Returns the most that a name of a file of the current folder may hold, in
// the units that longNameRefusal() counts. One call into the system.
// On POSIX: bytes, as pathconf(".", _PC_NAME_MAX) says, or 255 without it.
// On Windows: 255 UTF-16 units.
std::size_t longestFileName();

// Why no file of the current folder may have the name that pieces make,
// joined, for a name that may be longer than longest (longestFileName()).
// Returns the platform's rule for its bytes or characters first
// (file_names.h).
// Returns std::errc::filename_too_long for a name longer than longest.
// Returns no error for any other name.
// Joins, copies and converts nothing: it costs no memory at any size.
std::error_code longNameRefusal(std::initializer_list<std::string_view> pieces,
                                std::size_t longest);

// Adds to *names the name of every regular file of the current directory,
// in the order that the system lists them. Follows symbolic links as an open
// would.
// A name is its bytes on POSIX, its UTF-8 form on Windows. A Windows name
// without one (an unpaired surrogate) is left out.
// Returns the error that stopped the listing, the names then incomplete, or
// no error. May throw std::bad_alloc, the directory then closed.
std::error_code listRegularFiles(std::vector<std::string>* names);

// Sets *path to the current directory's path as the system gives it: on
// POSIX the bytes of getcwd(), on Windows the UTF-8 form of
// GetCurrentDirectoryW(). Returns no error, or the system's error with
// *path empty: a folder removed meanwhile, or on Windows
// std::errc::illegal_byte_sequence for a path with no UTF-8 form (an
// unpaired surrogate). May throw std::bad_alloc.
std::error_code currentFolder(std::string* path);

// From now on, a write to a closed pipe or past the file-size limit fails
// as a write instead of ending the process. For the start of the run.
void keepWritesFromSignalling();

// While it lives, a line on standard output or standard error that is a
// console shows as text, its bytes read as a file name's are; redirected,
// the bytes go out as they are, each LF as the platform's line end, and a
// write says how many of them the system took. Owns what it puts between
// std::cout, std::cerr and the system, and puts the streams back when it
// ends. For the entry, around everything that writes lines.
class ConsoleRedirection {
 public:
  ConsoleRedirection();
  ConsoleRedirection(const ConsoleRedirection&) = delete;
  ConsoleRedirection& operator=(const ConsoleRedirection&) = delete;
  ~ConsoleRedirection();

 private:
  struct Streams;
  std::unique_ptr<Streams> streams;
};

// Whether standard output and standard error go to one file, as with 2>&1
// or one terminal, so that what is written to the one shares lines with
// what is written to the other.
bool standardOutputIsStandardError();

// Makes sure that standard input, output and error are open, a closed one
// on something that takes no writes and needs no file, so that no file the
// program opens later takes its place. For the start of the run, before
// anything is opened.
void keepStandardStreamsOpen();

// While a guard lives, the user's interruption is only recorded: Ctrl-C,
// SIGTERM or SIGHUP, on Windows Ctrl-C, Ctrl-Break or closing the console.
// The owner asks interrupted(), undoes what it must, then calls
// endByInterruption().
// An interruption that the caller ignores stays ignored.
// A call of this seam that waits returns early when interrupted.
// One guard at a time. When it ends, the handlers that were there before
// are back, and an interruption recorded ends the program.
class InterruptGuard {
 public:
  InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
  ~InterruptGuard();

  // Whether the user has interrupted the run.
  bool interrupted() const;

  // Ends the program by the interruption that interrupted() reported, as
  // that interruption would have without the guard.
  [[noreturn]] void endByInterruption() const;

 private:
#ifndef _WIN32
  // What the guard replaced, put back when it ends. Windows keeps a list of
  // console handlers and takes out only the guard's own.
  static constexpr int kSignals = 3;
  struct sigaction replaced[kSignals] = {};
  bool installed[kSignals] = {};
#endif
};

}  // namespace conference::platform

#endif  // CONFERENCE_LETTERS_PLATFORM_PLATFORM_H_
