#ifndef CONFERENCE_LETTERS_TESTS_E2E_PROGRAM_UNDER_TEST_H_
#define CONFERENCE_LETTERS_TESTS_E2E_PROGRAM_UNDER_TEST_H_

#include <filesystem>
#include <string>

#include "support/host/child_process.h"
#include "support/host/file_helpers.h"

namespace e2e {

// Whether the driver, and so the program beside it, is built with the
// sanitizers, which reserve more address space than any limit a test sets
// and take over the allocator.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// What a run of the program left behind.
struct RunResult {
  int exitStatus = -1;  // -1 when the program did not exit normally
  int signal = 0;       // the signal that ended it, or 0
  long maxRssKiB = 0;   // its peak resident memory (under an emulator, the emulator's)
  std::string out;      // empty when standard output went elsewhere
  std::string err;
};

// The built program, as named on the driver's command line.
class ProgramUnderTest {
 public:
  // Takes --program=PATH (required), --emulator=COMMAND (to run it under,
  // such as wine) and --target=windows (for a Windows build; else the host).
  // Returns false, saying why on standard error, when the words are off.
  static bool configure(int argc, char** argv);

  // The program that configure() named.
  static const ProgramUnderTest& get();

  bool targetsWindows() const { return windows; }

  // The target's line end: what each "\n" of a text file or console line
  // becomes.
  const char* lineEnd() const { return windows ? "\r\n" : "\n"; }

  // text with every "\n" turned into the target's line end.
  std::string withLineEnds(const std::string& text) const;

  // The path of folder as the program gives it for its current folder:
  // the host's, or under Wine its Z: drive's.
  std::string folderAsShown(const std::filesystem::path& folder) const;
  // The most that the program may write to any one file where setup sets
  // no limit of its own: far more than any test's files.
  static constexpr long kFileSizeLimit = 64L << 20;

  // Runs the program with no arguments and no input in folder, capturing its
  // standard output and standard error in files under captureDir, or as
  // setup says (its output file is then setup's own outPath), under
  // setup's file-size limit or kFileSizeLimit. For another user, runs a
  // copy of the program in captureDir.
  RunResult runIn(const std::filesystem::path& folder, const std::filesystem::path& captureDir,
                  const ChildSetup& setup = {}, const std::filesystem::path& outPath = {}) const;

 private:
  ProgramUnderTest() = default;
  static ProgramUnderTest& instance();

  std::string program;
  std::string emulator;
  bool windows = false;
};

// Has setup run the program as an ordinary user who owns folder and all in
// it: where the tests run as root, who may read and write any file, hands
// them to nobody; elsewhere the caller is such a user already. Throws when
// they cannot be handed over.
void runAsOrdinaryUser(const std::filesystem::path& folder, ChildSetup* setup);

// A fresh folder under the system's temporary folder, removed with all it
// holds on destruction. Holds box/run, the folder the program runs in, and
// capture/, for its console output, so that any file the program makes
// outside its folder shows up in box/.
class ScratchFolder {
 public:
  ScratchFolder();

  const std::filesystem::path& run() const { return runDir; }
  const std::filesystem::path& box() const { return boxDir; }
  const std::filesystem::path& capture() const { return captureDir; }

 private:
  const TemporaryFolder root;
  const std::filesystem::path boxDir;
  const std::filesystem::path runDir;
  const std::filesystem::path captureDir;
};

}  // namespace e2e

#endif  // CONFERENCE_LETTERS_TESTS_E2E_PROGRAM_UNDER_TEST_H_
