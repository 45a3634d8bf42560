#ifndef CONFERENCE_LETTERS_PLATFORM_PLATFORM_H_
#define CONFERENCE_LETTERS_PLATFORM_PLATFORM_H_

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

// Every call into the operating system beyond the standard library. One
// source file per platform implements this header: platform_posix.cpp and
// platform_win32.cpp.
namespace conference::platform {

// The names below are names in the current directory, each followed in
// memory by a NUL.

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

  // Creates fileName, or empties the regular file of that one name that
  // stands there, for writing; others may read and write it meanwhile.
  // Returns no error when it is open; else a Refusal for a name that the
  // platform's rule refuses (file_names.h), or for what stands under it: a
  // symbolic link (a reparse point), a file with other names or anything
  // but a regular file, each left as it is; or the system's error; and
  // std::errc::not_enough_memory on Windows without the memory for the name
  // in UTF-16, which it keeps. Waits, as any open, for a file that another
  // holds a lease on, never for a reader; on POSIX, a file that the lease's
  // holder moved or removed meanwhile is left, and the letter made anew
  // under its name. Never throws. fileName, followed
  // in memory by a NUL, must outlive this object. Requires a file that is
  // not open.
  std::error_code open(std::string_view fileName);

  bool isOpen() const { return handle != kClosed; }

  // Writes all of text, each LF as the platform's text line end (CR LF on
  // Windows). Returns no error when all of it went out, else the system's
  // error, also when the user's interruption cut the write short. Requires
  // an open file.
  std::error_code write(std::string_view text);

  // Closes the file. Returns the system's error for the close; the file is
  // closed either way. Requires an open file.
  std::error_code close();

  // Closes the file, ignoring errors, and removes it only if the name still
  // holds the regular file that open() opened. Whatever else holds the name
  // by then stays: a symbolic link, a directory, a device, another
  // program's file. On Windows that is sure only while the file is open,
  // since nothing can take its name then; the moment between its closing
  // and its removal is not guarded. On POSIX, where no call removes by
  // descriptor, neither is the moment between the name's status and its
  // removal. Returns false when the file may still be under the name: its
  // identity or the name's status could not be read, or the removal failed;
  // else true. Requires an open file, since once it is closed the file
  // under the name may be anyone's.
  bool discard() noexcept;

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle = kClosed;
  std::string_view name;  // what open() opened, or empty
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

  // Opens fileName for reading, never waiting for a writer (but, as any
  // open, for a regular file that another holds a lease on), and judges
  // what it opened. On POSIX each symbolic link on the way to the file is
  // followed only when the user or the owner of its folder owns it, else
  // Refusal::kOthersLink (fileName's own) or Refusal::kOthersLinkOnWay; and
  // a file of other names where others may make names is
  // Refusal::kSharedHardLink. Returns no
  // error for a regular file; std::errc::is_a_directory for a folder and
  // Refusal::kNotRegularFile for anything else, which it closes again; or
  // the system's error. fileName must be followed in memory by a NUL.
  // Requires a file that is not open. On Windows, throws std::bad_alloc
  // without the memory for the name in UTF-16.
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
  // Moves the file by offset from way and returns where it then stands.
  std::int64_t seekSystem(std::int64_t offset, std::ios_base::seekdir way);
};

// The key of the file that name opens: two names have one key exactly when
// the platform's file system takes them for one file. Returns a view of
// name itself or of *storage, valid while both are. May throw
// std::bad_alloc.
std::string_view fileKey(std::string_view name, std::string* storage);

// Whether a name's bytes that are not UTF-8 are text of the ANSI code page,
// as Windows opens such a file and shows such a line on its console.
#ifdef _WIN32
inline constexpr bool kCodePageNames = true;
#else
inline constexpr bool kCodePageNames = false;
#endif

// The most that a name of a file of the current folder may hold, in the
// units that longNameRefusal() counts: on POSIX bytes, as
// pathconf(".", _PC_NAME_MAX) says, or 255 where it says nothing; on Windows
// 255 UTF-16 units. One call into the system.
std::size_t longestFileName();

// Why no file of the current folder may have the name that pieces make,
// joined, for a name that may be longer than longest (from
// longestFileName()): the platform's rule for its bytes or characters
// (file_names.h) first, then the system's reason for a name that is too
// long (std::errc::filename_too_long). Joins, copies and converts nothing,
// so that it costs no memory whatever the name's size.
std::error_code longNameRefusal(std::initializer_list<std::string_view> pieces,
                                std::size_t longest);

// Adds to *names the name of every regular file of the current directory,
// symbolic links followed as an open would follow them, in the order that
// the system lists them: on POSIX its bytes, on Windows its UTF-8 form, a
// name that has none (an unpaired surrogate) left out. Returns the error
// that stopped the listing, the names then incomplete, or no error. May
// throw std::bad_alloc, the directory then closed.
std::error_code listRegularFiles(std::vector<std::string>* names);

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

// While a guard lives, an interruption by the user (Ctrl-C, SIGTERM or
// SIGHUP; on Windows Ctrl-C, Ctrl-Break or closing the console) is only
// recorded, for the owner to ask interrupted() and end the program through
// endByInterruption() when it has undone what it must; an interruption that
// the caller ignores stays ignored. A call of this seam that waits returns
// early when interrupted. One guard at a time. When it ends, the handlers
// that were there before are back, and an interruption recorded ends the
// program.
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
