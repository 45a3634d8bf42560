#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/file_names.h"
#include "platform/platform.h"
#include "platform/refusal.h"
#include "platform/windows_letter_judge.h"
#include "text/unicode.h"

namespace conference::platform {

namespace {

// The one thing the console control handler shares with the program:
// whether the user interrupted. The handler runs on a thread of its own; it
// raises the flag and waits, so that closing the console leaves the letter
// pass the time to remove its letter and end the program.
volatile LONG interruption;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

BOOL WINAPI onControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  InterlockedExchange(&interruption, 1);
  Sleep(INFINITE);
  return TRUE;
}

// Bytes as Windows' wide calls take them, for file names and console lines
// alike: UTF-8 by its characters, anything else through the ANSI code page,
// as the narrow calls would take it.
std::wstring windowsText(std::string_view name) {
  std::u16string utf16;
  if (utf8ToUtf16(name, &utf16)) return std::wstring(utf16.begin(), utf16.end());
  const int size =
      MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), size);
  }
  return wide;
}

// Windows' own errors, with the system's text for each, in its language.
class WindowsCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }

  // The portable meaning of the errors a letter meets, so that callers and
  // tests can ask for std::errc on both platforms.
  std::error_condition default_error_condition(int code) const noexcept override {
    switch (code) {
      case ERROR_ACCESS_DENIED:
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION:
        return std::errc::permission_denied;
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
        return std::errc::no_such_file_or_directory;
      case ERROR_DISK_FULL:
      case ERROR_HANDLE_DISK_FULL:
        return std::errc::no_space_on_device;
      case ERROR_FILENAME_EXCED_RANGE:
        return std::errc::filename_too_long;
      default:
        return {code, *this};
    }
  }

  // The system's text in UTF-8, so that a console line holding it and a
  // UTF-8 name shows both as their characters.
  std::string message(int code) const override {
    wchar_t* text = nullptr;
    const DWORD size = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(text, &LocalFree);
    std::wstring_view wide(text, size);
    // One line: the system's text ends with a line end.
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) {
      wide.remove_suffix(1);
    }
    if (wide.empty()) return "error " + std::to_string(code);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string message(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) {
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), message.data(),
                          bytes, nullptr, nullptr);
    }
    return message;
  }
};

// The handle that an output file of the seam keeps, and the other way. A
// handle is only handed back to the system, never dereferenced.
HANDLE windowsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}
std::intptr_t storedHandle(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

// The C runtime's descriptor that the input file keeps.
int descriptorOf(std::intptr_t handle) { return static_cast<int>(handle); }

// Windows' error of that code.
std::error_code windowsError(DWORD code) {
  static const WindowsCategory category;
  return {static_cast<int>(code), category};
}

// The error of the Windows call that just failed.
std::error_code lastError() {
  // Read first: making the category the first time may call into Windows.
  const DWORD code = GetLastError();
  return windowsError(code);
}

// Sets *out to the UTF-8 form of the NUL-terminated wide, a name or a path.
// Returns false, for text that is empty or has no UTF-8 form: with
// WC_ERR_INVALID_CHARS an unpaired surrogate fails instead of becoming
// U+FFFD, which would name a file that is not there. May throw
// std::bad_alloc.
bool utf8Of(const wchar_t* wide, std::string* out) {
  const int size =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return false;
  out->assign(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, out->data(), size, nullptr, nullptr);
  out->pop_back();  // the NUL
  return true;
}

// Writes text to file as text, each LF as CR LF, a piece at a time.
// Returns how many bytes of text went out whole, all of them but for a
// failure, which *error then holds.
std::size_t writeText(HANDLE file, std::string_view text, std::error_code* error) {
  char piece[1024];
  std::size_t done = 0;
  while (done < text.size()) {
    std::size_t size = 0;
    std::size_t used = 0;
    for (; done + used < text.size() && size + 2 <= sizeof piece; ++used) {
      if (text[done + used] == '\n') piece[size++] = '\r';
      piece[size++] = text[done + used];
    }
    std::size_t sent = 0;
    while (sent < size) {
      DWORD written = 0;
      if (WriteFile(file, piece + sent, static_cast<DWORD>(size - sent), &written, nullptr) == 0) {
        *error = lastError();
        break;
      }
      if (written == 0) {
        *error = std::make_error_code(std::errc::io_error);
        break;
      }
      sent += written;
    }
    if (sent == size) {
      done += used;
      continue;
    }
    // A CR that went out without its LF leaves that LF untaken.
    for (std::size_t whole = 0; done < text.size(); ++done) {
      whole += text[done] == '\n' ? 2 : 1;
      if (whole > sent) break;
    }
    return done;
  }
  return done;
}

// A redirected standard stream, written as text through the system's own
// call, which says how much of a line it took: the C runtime's stream says
// it took nothing of a write that went out in part, and the line would
// never be ended.
class RedirectedBuffer : public std::streambuf {
 public:
  explicit RedirectedBuffer(HANDLE file) : file(file) {}
  RedirectedBuffer(const RedirectedBuffer&) = delete;
  RedirectedBuffer& operator=(const RedirectedBuffer&) = delete;

 protected:
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    std::error_code error;
    return static_cast<std::streamsize>(
        writeText(file, std::string_view(text, static_cast<std::size_t>(size)), &error));
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }

 private:
  const HANDLE file;
};

// A console's lines, each written whole through WriteConsoleW.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console(console) {}
  ConsoleBuffer(const ConsoleBuffer&) = delete;
  ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;
  ~ConsoleBuffer() override {
    try {
      writeLine();
    } catch (const std::bad_alloc&) {
    }
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    line += traits_type::to_char_type(c);
    if (c == '\n' && !writeLine()) return traits_type::eof();
    return c;
  }
  // A line goes out at its end, however it was flushed in pieces, so that
  // it is decoded whole; what is left goes out when the buffer goes.
  int sync() override { return 0; }

 private:
  bool writeLine() {
    if (line.empty()) return true;
    std::wstring wide = windowsText(line.back() == '\n' ? line.substr(0, line.size() - 1) : line);
    if (line.back() == '\n') wide += L"\r\n";
    line.clear();
    DWORD written = 0;
    return WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written,
                         nullptr) != 0 &&
           written == wide.size();
  }

  const HANDLE console;
  std::string line;
};

// What writes to the standard stream handle: the console behind it, or the
// file it is redirected to; nullptr when it has no handle.
std::unique_ptr<std::streambuf> bufferFor(DWORD handle) {
  const HANDLE file = GetStdHandle(handle);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return nullptr;
  DWORD mode = 0;
  if (GetConsoleMode(file, &mode) == 0) return std::make_unique<RedirectedBuffer>(file);
  return std::make_unique<ConsoleBuffer>(file);
}

// A handle of the system's, closed when it goes.
struct HandleCloser {
  void operator()(HANDLE file) const { CloseHandle(file); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// file owned, or nothing for a failed open's INVALID_HANDLE_VALUE.
OwnedHandle takeHandle(HANDLE file) {
  return OwnedHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

// The errors by which a file system without reparse tags (FAT, some
// shares) declines to give one.
bool meansNoTag(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_NOT_SUPPORTED;
}

// Sets *view to what the open file shows: its attributes, its reparse tag
// (asked only of a reparse point), its links and whether it is on disk.
// Returns no error or the system's.
std::error_code viewOf(HANDLE file, WindowsFileView* view) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(file, &information) == 0) return lastError();
  view->attributes = information.dwFileAttributes;
  view->links = information.nNumberOfLinks;
  view->onDisk = GetFileType(file) == FILE_TYPE_DISK;
  view->reparseTag = 0;
  if ((view->attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return {};
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) != 0) {
    view->reparseTag = tag.ReparseTag;
    return {};
  }
  const DWORD error = GetLastError();
  return meansNoTag(error) ? std::error_code() : windowsError(error);
}

// The identity of the open file: its 128-bit id where the file system
// gives one (ReFS needs all of it), else the older 64-bit index; unknown
// where it is zero or FILE_INVALID_FILE_ID.
FileIdentity identityOf(HANDLE file) {
  FileIdentity identity;
  FILE_ID_INFO id{};
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id) != 0) {
    static_assert(sizeof id.FileId.Identifier == sizeof identity.low + sizeof identity.high);
    identity.volume = id.VolumeSerialNumber;
    std::memcpy(&identity.low, id.FileId.Identifier, sizeof identity.low);
    std::memcpy(&identity.high, id.FileId.Identifier + sizeof identity.low, sizeof identity.high);
  } else if (GetFileInformationByHandle(file, &information) != 0) {
    identity.volume = information.dwVolumeSerialNumber;
    identity.low = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  }
  constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};
  if (identity.low == kAllOnes && (identity.high == 0 || identity.high == kAllOnes)) {
    return FileIdentity{};
  }
  return identity;
}

// The sharing of every open of a letter, as the C runtime opens files.
constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Opens what stands under name as it stands, never followed, a directory
// too (FILE_FLAG_BACKUP_SEMANTICS, without which none opens), for access:
// to look at it, or to remove it. Returns it, or nullptr with Windows'
// error.
OwnedHandle openAsItStands(const wchar_t* name, DWORD access) {
  return takeHandle(CreateFileW(name, access, kShared | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
}

// A letter's file as one of the routes below opened it.
struct OpenedLetter {
  OwnedHandle file;
  bool existing = false;
  FileIdentity identity;
};

// The routes of a letter's open, each step judged by judgeWindowsLetter():
//   nothing under the name: made new, nothing to judge (openLetter);
//   a file there: judged as opened, the name's own, then emptied or
//     refused; a reparse point that is no link opened again through its
//     filter and judged again (takeExisting);
//   the open denied: the name looked at, for a reason of the rule's own,
//     else Windows' words (judgeDenied).
// Each returns no error, the file then in *letter, or the error; a file
// refused is left as it is, and what was opened closes with *letter.

// For an open for writing that Windows denied with error, as it denies any
// directory and any read-only file: a look at what stands under the name,
// opened as it stands, for its reason. Returns it, else error.
std::error_code judgeDenied(const std::wstring& name, std::error_code error) {
  const OwnedHandle look = openAsItStands(name.c_str(), FILE_READ_ATTRIBUTES);
  WindowsLetterFacts facts;
  facts.denied = true;
  if (look == nullptr || viewOf(look.get(), &facts.underName)) return error;
  const WindowsLetterJudgement judgement = judgeWindowsLetter(facts);
  return judgement.step == WindowsLetterStep::kRefuse ? judgement.reason : error;
}

// Judges the file that stood under the name, open in *letter, and empties
// it, through a second open where the judge says so.
std::error_code takeExisting(const std::wstring& name, OpenedLetter* letter) {
  WindowsLetterFacts facts;
  if (const std::error_code error = viewOf(letter->file.get(), &facts.underName)) return error;
  for (;;) {
    const WindowsLetterJudgement judgement = judgeWindowsLetter(facts);
    if (judgement.step == WindowsLetterStep::kRefuse) return judgement.reason;
    if (judgement.step != WindowsLetterStep::kOpenFollowing) break;
    // Without FILE_FLAG_OPEN_REPARSE_POINT: the reparse point's filter
    // (OneDrive, deduplication, WOF, ProjFS) does the work.
    OwnedHandle followed = takeHandle(CreateFileW(name.c_str(), GENERIC_WRITE, kShared, nullptr,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (followed == nullptr) return lastError();
    facts.followed = true;
    if (const std::error_code error = viewOf(followed.get(), &facts.followedView)) return error;
    const FileIdentity identity = identityOf(followed.get());
    facts.sameFile = identity.isKnown() && identity == letter->identity;
    letter->file = std::move(followed);
  }
  // The file stands at its start, just opened.
  return SetEndOfFile(letter->file.get()) != 0 ? std::error_code() : lastError();
}

std::error_code openLetter(const std::wstring& name, OpenedLetter* letter) {
  // OPEN_ALWAYS, not CREATE_ALWAYS: a file already there is judged before
  // it is emptied. FILE_FLAG_OPEN_REPARSE_POINT: a link under the name is
  // opened itself, never followed.
  letter->file =
      takeHandle(CreateFileW(name.c_str(), GENERIC_WRITE, kShared, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (letter->file == nullptr) {
    const std::error_code error = lastError();
    return error.value() == ERROR_ACCESS_DENIED ? judgeDenied(name, error) : error;
  }
  letter->existing = GetLastError() == ERROR_ALREADY_EXISTS;
  letter->identity = identityOf(letter->file.get());
  // The usual case, a file made new, is this folder's own.
  return letter->existing ? takeExisting(name, letter) : std::error_code();
}

}  // namespace

// A share that gives no file ids gives zeros, which each letter's identity
// shows as unknown.
bool folderIdentifiesFiles() { return true; }

FileIdentity identityOfName(const char* fileName) noexcept {
  try {
    const OwnedHandle file = openAsItStands(windowsText(fileName).c_str(), FILE_READ_ATTRIBUTES);
    WindowsFileView view;
    if (file == nullptr || viewOf(file.get(), &view) || !windowsMayRemove(view)) return {};
    return identityOf(file.get());
  } catch (const std::bad_alloc&) {
    return {};
  }
}

// Only Windows' own rule judges a letter's name, whoever may make names.
bool othersMayMakeNames() { return false; }

OutputFile::~OutputFile() {
  if (isOpen()) CloseHandle(windowsHandle(handle));
}

std::error_code OutputFile::open(std::string_view fileName, bool /*othersMakeNames*/) {
  // The rule applies to the name as Windows opens it, after the one
  // conversion that opens the file. Without the memory for it, the letter
  // fails here, as any other letter that cannot be opened does.
  std::wstring wide;
  try {
    wide = windowsText(fileName);
    if (const std::error_code refused =
            windowsNameRefusal(std::u16string(wide.begin(), wide.end()))) {
      return refused;
    }
  } catch (const std::bad_alloc&) {
    return std::make_error_code(std::errc::not_enough_memory);
  }
  OpenedLetter letter;
  if (const std::error_code error = openLetter(wide, &letter)) return error;
  handle = storedHandle(letter.file.release());
  existing = letter.existing;
  fileIdentity = letter.identity;
  name = fileName;
  // Kept, so that removing the file needs no memory.
  wideName = std::move(wide);
  return {};
}

// Known from the open, which needs it for the judge and discard().
FileIdentity OutputFile::identity() const { return fileIdentity; }

std::error_code OutputFile::write(std::string_view text) {
  std::error_code error;
  writeText(windowsHandle(handle), text, &error);
  return error;
}

std::error_code OutputFile::close() {
  const auto file = windowsHandle(handle);
  handle = kClosed;
  return CloseHandle(file) != 0 ? std::error_code() : lastError();
}

bool OutputFile::discard() noexcept {
  close();
  // Without an identity, the file under the name cannot be told to be the
  // letter: it is kept, and said to be.
  if (!fileIdentity.isKnown()) return false;
  // Opened again to be removed, as it stands, by the rule of the open: only
  // the very file opened, and never a link, a directory or a device, if
  // such a thing stands under the name by now.
  OwnedHandle file = openAsItStands(wideName.c_str(), DELETE | FILE_READ_ATTRIBUTES);
  // A name that no longer holds the file has none of it left to remove.
  if (file == nullptr) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  WindowsFileView view;
  if (viewOf(file.get(), &view)) return false;
  if (!windowsMayRemove(view) || !(identityOf(file.get()) == fileIdentity)) return true;
  // POSIX semantics take the name away at once, though another program
  // holds the file open (a virus scanner, after the letter's close); where
  // the file system has none (FAT, Windows before 10), the name goes with
  // the last handle.
  // Windows 10's values, which mingw-w64's headers declare only for a
  // later _WIN32_WINNT than the program's.
  constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
  constexpr DWORD kDeleteAtOnce = 0x1 | 0x2;  // DELETE | POSIX_SEMANTICS
  DWORD now = kDeleteAtOnce;
  if (SetFileInformationByHandle(file.get(), kDispositionInfoEx, &now, sizeof now) == 0) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                   sizeof disposition) == 0) {
      return false;
    }
  }
  file.reset();
  // Wine removes the file as its handle closes, and says nothing of a
  // removal that fails there: the name is looked at again. A name whose
  // removal waits for another program's handle is denied, and goes.
  if (GetFileAttributesW(wideName.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_ACCESS_DENIED;
}

// The registration file goes through the C runtime's descriptors, whose
// errors carry the runtime's own texts, as on POSIX.
InputFile::~InputFile() {
  if (handle != kClosed) _close(descriptorOf(handle));
}

std::error_code InputFile::open(std::string_view fileName) {
  const std::wstring wide = windowsText(fileName);
  const int descriptor = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (descriptor < 0) {
    const int error = errno;
    // Windows refuses to open a folder as a file; that is the reason to say.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (error == EACCES && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return std::make_error_code(std::errc::is_a_directory);
    }
    return {error, std::generic_category()};
  }
  struct _stati64 status {};
  std::error_code refused;
  if (_fstati64(descriptor, &status) != 0) {
    refused = std::error_code(errno, std::generic_category());
  } else if ((status.st_mode & _S_IFMT) != _S_IFREG) {
    refused = Refusal::kNotRegularFile;
  }
  if (refused) {
    _close(descriptor);
    return refused;
  }
  handle = descriptor;
  return {};
}

std::size_t InputFile::readOnce(char* out, std::size_t size) {
  constexpr std::size_t kMostPerRead = std::size_t{1} << 30;
  const int read =
      _read(descriptorOf(handle), out, static_cast<unsigned>(std::min(size, kMostPerRead)));
  if (read < 0) throw std::system_error(errno, std::generic_category());
  return static_cast<std::size_t>(read);
}

std::int64_t InputFile::seekSystem(std::int64_t offset, int whence) {
  const __int64 at = _lseeki64(descriptorOf(handle), offset, whence);
  if (at < 0) throw std::system_error(errno, std::generic_category());
  return at;
}

// NTFS's and FAT's long names alike.
std::size_t longestFileName() { return 255; }

// Counted as windowsText() would convert the name: UTF-8 by its characters,
// else through the ANSI code page.
std::error_code longNameRefusal(std::initializer_list<std::string_view> pieces,
                                std::size_t longest) {
  if (const std::error_code refused = windowsNameRefusal(pieces)) return refused;
  std::size_t units = 0;
  bool utf8 = true;
  for (const std::string_view piece : pieces) utf8 = utf8 && utf16Length(piece, &units);
  if (!utf8) {
    units = 0;
    for (const std::string_view piece : pieces) {
      units += static_cast<std::size_t>(
          MultiByteToWideChar(CP_ACP, 0, piece.data(), static_cast<int>(piece.size()), nullptr, 0));
    }
  }
  return units > longest ? windowsError(ERROR_FILENAME_EXCED_RANGE) : std::error_code();
}

std::error_code listRegularFiles(std::vector<std::string>* names) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(L"*", &found);
  if (search == INVALID_HANDLE_VALUE) {
    // A folder without even "." is empty, not failed.
    return GetLastError() == ERROR_FILE_NOT_FOUND ? std::error_code() : lastError();
  }
  const std::unique_ptr<void, decltype(&FindClose)> owned(search, &FindClose);
  do {
    // A link to a file is a file here, as the open reads through it.
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
      continue;
    }
    std::string name;
    if (utf8Of(found.cFileName, &name)) names->push_back(std::move(name));
  } while (FindNextFileW(search, &found));
  return GetLastError() == ERROR_NO_MORE_FILES ? std::error_code() : lastError();
}

std::error_code currentFolder(std::string* path) {
  path->clear();
  std::wstring wide;
  // The size asked for includes the NUL, the length got does not; a folder
  // changed in between to a longer path asks again.
  for (DWORD size = GetCurrentDirectoryW(0, nullptr); size != 0;) {
    wide.assign(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, wide.data());
    if (length < size) {
      if (length == 0) break;
      wide.resize(length);
      return utf8Of(wide.c_str(), path) ? std::error_code()
                                        : std::make_error_code(std::errc::illegal_byte_sequence);
    }
    size = length;
  }
  return lastError();
}

// Windows has no such signals: a failed write is already just a failed write.
void keepWritesFromSignalling() {}

// A console's lines go through its wide-character output, a UTF-8 line
// decoded as UTF-8 and any other through the ANSI code page, as for file
// names; a redirected stream's through WriteFile, as the letters.
struct ConsoleRedirection::Streams {
  std::unique_ptr<std::streambuf> output = bufferFor(STD_OUTPUT_HANDLE);
  std::unique_ptr<std::streambuf> error = bufferFor(STD_ERROR_HANDLE);
  std::streambuf* const usualOutput = std::cout.rdbuf();
  std::streambuf* const usualError = std::cerr.rdbuf();
};

ConsoleRedirection::ConsoleRedirection() : streams(std::make_unique<Streams>()) {
  if (streams->output != nullptr) std::cout.rdbuf(streams->output.get());
  if (streams->error != nullptr) std::cerr.rdbuf(streams->error.get());
}

ConsoleRedirection::~ConsoleRedirection() {
  std::cout.flush();
  std::cerr.flush();
  std::cout.rdbuf(streams->usualOutput);
  std::cerr.rdbuf(streams->usualError);
}

// One file when both handles name the same file of the same volume, or
// are both a console.
bool standardOutputIsStandardError() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(output, &mode) != 0 && GetConsoleMode(error, &mode) != 0) return true;
  // The file's own identity first: Wine answers it for a redirected
  // standard handle, where the older query below fails; Windows before 8
  // knows only the older one.
  FILE_ID_INFO firstId{};
  FILE_ID_INFO secondId{};
  if (GetFileInformationByHandleEx(output, FileIdInfo, &firstId, sizeof firstId) != 0 &&
      GetFileInformationByHandleEx(error, FileIdInfo, &secondId, sizeof secondId) != 0) {
    return firstId.VolumeSerialNumber == secondId.VolumeSerialNumber &&
           std::memcmp(firstId.FileId.Identifier, secondId.FileId.Identifier,
                       sizeof firstId.FileId.Identifier) == 0;
  }
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return GetFileInformationByHandle(output, &first) != 0 &&
         GetFileInformationByHandle(error, &second) != 0 &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

// The files the program opens get handles of their own, never a standard
// one, however the standard handles stand.
void keepStandardStreamsOpen() {}

InterruptGuard::InterruptGuard() {
  InterlockedExchange(&interruption, 0);
  SetConsoleCtrlHandler(onControl, TRUE);
}

InterruptGuard::~InterruptGuard() {
  SetConsoleCtrlHandler(onControl, FALSE);
  if (interrupted()) endByInterruption();
}

bool InterruptGuard::interrupted() const { return interruption != 0; }

void InterruptGuard::endByInterruption() const {
  // What a console program ended by Ctrl-C exits with.
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace conference::platform
