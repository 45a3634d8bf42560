#ifndef CONFERENCE_LETTERS_PLATFORM_PLATFORM_H_
#define CONFERENCE_LETTERS_PLATFORM_PLATFORM_H_

#ifndef _WIN32
#include <signal.h>
#endif

#include <cstdint>
#include <ios>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>

// Every call into the operating system beyond the standard library. One
// source file per platform implements this header: platform_posix.cpp and
// platform_win32.cpp.
namespace conference::platform {

// The names below are names in the current directory, each followed in
// memory by a NUL.

// A file of the current directory open for writing, through the system's
// own calls: no buffer between the caller and the system. Owns its
// descriptor (on Windows its handle) from a successful open() until
// close() or discard(), and closes it on destruction if neither was called.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Opens name for writing, creating it or emptying it, as a file that
  // others may read and write while it is open. A name that could leave the
  // directory or name something else is never opened: on POSIX one that
  // nameRefusal() refuses by its bytes, on Windows one that
  // windowsNameRefusal() refuses by its characters. Nor is a name that
  // would wait for a reader (a FIFO). Returns why it could not be opened: a
  // Refusal, or the system's error. name, followed in memory by a NUL, must
  // outlive this object.
  std::error_code open(std::string_view name);

  bool isOpen() const { return handle != kClosed; }

  // Writes all of text, each LF as the platform's text line end (CR LF on
  // Windows): on POSIX with one call when the system takes it whole, a
  // write cut short resumed, and one that a signal interrupted made again
  // unless the user interrupted the run; on Windows in pieces. Returns the
  // system's error. Requires an open file.
  std::error_code write(std::string_view text);

  // Closes the file. Returns the system's error for the close.
  std::error_code close();

  // Closes the open file, ignoring errors, and removes it if it is still a
  // regular file under its name (on POSIX only if it is still that very
  // file): a symbolic link, a directory, a device or a file that another
  // program put under the name since stays as it is. Never fails. Requires
  // an open file: once closed, the file under the name may be anyone's.
  void discard() noexcept;

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle = kClosed;
  std::string_view name;  // what open() opened, or empty
#ifdef _WIN32
  std::wstring wideName;  // the name as it was opened, for removing it
#endif
};

// A file of the current directory open for reading, through the system's
// own calls, as a stream buffer with no buffer of its own: each read goes
// to the system. A read or seek that the system fails throws
// std::system_error with the system's error, as file buffers do. Owns its
// descriptor (on Windows its handle) from a successful open() until it is
// destroyed.
class InputFile : public std::streambuf {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() override;

  // Opens name for reading, without waiting for a writer (a FIFO opens at
  // once) and not for programs it starts, then judges what it opened:
  // std::errc::is_a_directory for a directory, Refusal::kNotRegularFile for
  // anything else but a regular file, which it closes again. Returns why the
  // file cannot be read, or no error. name must be followed in memory by a
  // NUL. Requires a closed file.
  std::error_code open(std::string_view name);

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
};

// The key of the file that name opens, for telling whether two names open
// one file: the bytes of the name on POSIX, which returns name itself; on
// Windows its UTF-16 form (from UTF-8, or else the ANSI code page) in upper
// case as NTFS folds file names, one code unit at a time, a surrogate pair
// left as it is; made in *storage. The view refers to name or to *storage.
std::string_view fileKey(std::string_view name, std::string* storage);

// Makes a write to a closed pipe, or past the file-size limit, fail as a
// write instead of ending the process. For the start of the run.
void keepWritesFromSignalling();

// While it lives, standard output and standard error that are a Windows
// console show each line through the console's wide-character output, a
// UTF-8 line decoded as UTF-8 and any other through the ANSI code page, as
// for file names. Redirected to a file or a pipe, and on POSIX, the bytes go
// out as they are. For the entry, around everything that writes lines.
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

// Makes sure that standard input, output and error are open, each on a
// descriptor that nothing can be written to when it was closed, so that no
// file the program opens later takes their place. For the start of the run.
void keepStandardStreamsOpen();

// While a guard lives, an interruption by the user (Ctrl-C, SIGTERM or
// SIGHUP; on Windows Ctrl-C, Ctrl-Break or closing the console) is only
// recorded: the letter pass asks interrupted() between its calls into the
// system, removes the letter it has open, if any, and then ends the program
// through endByInterruption(). So no file is ever removed from inside a
// handler, and nothing that this run did not open is removed. On POSIX a
// call that waits (an open, a write) returns early when interrupted. One
// guard at a time; it installs its handlers, and puts back the ones they
// replaced when it ends. When it ends with an interruption recorded, it ends
// the program by it.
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
