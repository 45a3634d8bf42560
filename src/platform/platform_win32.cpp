#include <windows.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "platform/file_names.h"
#include "platform/platform.h"
#include "platform/unicode.h"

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

// A console's lines, each written whole through WriteConsoleW.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console(console) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    line += traits_type::to_char_type(c);
    if (c == '\n' && !writeLine()) return traits_type::eof();
    return c;
  }
  int sync() override { return writeLine() ? 0 : -1; }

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

// The console behind handle, or nullptr when it is redirected.
std::unique_ptr<ConsoleBuffer> consoleBehind(DWORD handle) {
  const HANDLE console = GetStdHandle(handle);
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || GetConsoleMode(console, &mode) == 0) return nullptr;
  return std::make_unique<ConsoleBuffer>(console);
}

}  // namespace

struct ConsoleRedirection::Streams {
  std::unique_ptr<ConsoleBuffer> output = consoleBehind(STD_OUTPUT_HANDLE);
  std::unique_ptr<ConsoleBuffer> error = consoleBehind(STD_ERROR_HANDLE);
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

bool openForWriting(std::filebuf* file, std::string_view name) {
  const std::wstring wide = windowsText(name);
  if (isReservedDeviceName(std::u16string(wide.begin(), wide.end()))) return false;
  return file->open(std::filesystem::path(wide), std::ios::out | std::ios::trunc) != nullptr;
}

void fileKey(std::string_view name, std::string* key) {
  const std::wstring wide = windowsText(name);
  std::wstring upper(wide.size(), L'\0');
  if (!wide.empty()) {
    const int size = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(),
                                   static_cast<int>(wide.size()), upper.data(),
                                   static_cast<int>(upper.size()), nullptr, nullptr, 0);
    upper.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  }
  key->assign(reinterpret_cast<const char*>(upper.data()), upper.size() * sizeof(wchar_t));
}

void removeRegularFile(std::string_view name) {
  const std::wstring wide = windowsText(name);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if ((attributes &
       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return;
  }
  DeleteFileW(wide.c_str());
}

// Windows has no such signals: a failed write is already just a failed write.
void keepWritesFromSignalling() {}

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
