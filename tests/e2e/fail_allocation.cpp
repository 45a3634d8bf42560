// Preloaded into the program, fails one allocation: the Nth call of
// malloc, calloc or realloc from the start of main, N taken from
// FAIL_ALLOCATION. With FAIL_ALLOCATION_PERSISTENT set, every later one at
// least as large fails too, as when that much memory is no longer to be
// had. When the program ends without reaching the Nth, creates the
// file named by FAIL_ALLOCATION_UNREACHED, so that a test knows it has
// failed every allocation of a run in turn.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

// glibc's own allocator, which the replacements below hand on to.
extern "C" void* __libc_malloc(std::size_t size);  // NOLINT(bugprone-reserved-identifier)
extern "C" void* __libc_calloc(std::size_t count,  // NOLINT(bugprone-reserved-identifier)
                               std::size_t size);
extern "C" void* __libc_realloc(void* memory,  // NOLINT(bugprone-reserved-identifier)
                                std::size_t size);

namespace {

using Main = int (*)(int, char**, char**);

// A preloaded library can keep its state nowhere else.
Main programMain = nullptr;       // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
long failAt = 0;                  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
long allocations = 0;             // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
bool armed = false;               // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
bool failed = false;              // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
bool persistent = false;          // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::size_t failedSize = 0;       // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
const char* unreached = nullptr;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

bool failThisOne(std::size_t size) {
  if (!armed) return false;
  if (failed ? !persistent || size < failedSize : ++allocations != failAt) return false;
  if (!failed) failedSize = size;
  failed = true;
  errno = ENOMEM;
  return true;
}

int armedMain(int argc, char** argv, char** environment) {
  const char* const at = std::getenv("FAIL_ALLOCATION");
  failAt = at != nullptr ? std::atol(at) : 0;
  unreached = std::getenv("FAIL_ALLOCATION_UNREACHED");
  persistent = std::getenv("FAIL_ALLOCATION_PERSISTENT") != nullptr;
  armed = true;
  return programMain(argc, argv, environment);
}

__attribute__((destructor)) void sayWhetherReached() {
  if (failed || unreached == nullptr) return;
  const int file = open(unreached, O_WRONLY | O_CREAT, 0644);
  if (file >= 0) close(file);
}

}  // namespace

extern "C" void* malloc(std::size_t size) {
  return failThisOne(size) ? nullptr : __libc_malloc(size);
}

// The C library's own declarations name the parameters with reserved names.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" void* calloc(std::size_t count, std::size_t size) {
  return failThisOne(count * size) ? nullptr : __libc_calloc(count, size);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" void* realloc(void* memory, std::size_t size) {
  return failThisOne(size) ? nullptr : __libc_realloc(memory, size);
}

// Where the C library calls the program's main: the count starts there.
extern "C" int __libc_start_main(  // NOLINT(bugprone-reserved-identifier)
    Main main, int argc, char** argv, void (*init)(), void (*fini)(), void (*rtldFini)(),
    void* stackEnd) {
  using Start = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);
  programMain = main;
  const auto start = reinterpret_cast<Start>(dlsym(RTLD_NEXT, "__libc_start_main"));
  return start(armedMain, argc, argv, init, fini, rtldFini, stackEnd);
}
