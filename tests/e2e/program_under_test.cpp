/*
 * Starts the built program as a child process, directly or under an emulator, and gathers its exit
 * status, peak memory and output. configure() fills one process-wide object, and get() hands out
 * that same object without checking it, so configure() has to succeed first. runIn() does the
 * runs, while the path and line-end helpers put expected text in the target's form.
 * runAsOrdinaryUser() sets the user in a ChildSetup, and that makes runIn() start a copy of the
 * program.
 */
#include "program_under_test.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace e2e {

ProgramUnderTest& ProgramUnderTest::instance() {
  static ProgramUnderTest program;
  return program;
}

bool ProgramUnderTest::configure(int argc, char** argv) {
  ProgramUnderTest& p = instance();
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // A search limited to position 0 matches only a prefix, and 10 is the length of that prefix:
    // "--program=/b/x" gives "/b/x". When an option is repeated, the last one wins.
    if (word.rfind("--program=", 0) == 0) {
      p.program = word.substr(10);
    } else if (word.rfind("--emulator=", 0) == 0) {
      p.emulator = word.substr(11);
    } else if (word == "--target=windows") {
      p.windows = true;
    } else {
      std::cerr << "unknown argument: " << word << '\n';
      return false;
    }
  }
  if (p.program.empty()) {
    std::cerr << "usage: e2e_tests --program=PATH [--emulator=COMMAND] [--target=windows]\n";
    return false;
  }
  return true;
}

const ProgramUnderTest& ProgramUnderTest::get() { return instance(); }

std::string ProgramUnderTest::folderAsShown(const std::filesystem::path& folder) const {
  // canonical() resolves symbolic links and throws when folder does not exist. For Windows,
  // /tmp/a/run becomes Z:\tmp\a\run.
  std::string path = std::filesystem::canonical(folder).string();
  if (!windows) return path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

std::string ProgramUnderTest::withLineEnds(const std::string& text) const {
  std::string converted;
  for (const char c : text) {
    if (c == '\n') {
      converted += lineEnd();
    } else {
      converted += c;
    }
  }
  return converted;
}

RunResult ProgramUnderTest::runIn(const fs::path& folder, const fs::path& captureDir,
                                  const ChildSetup& setup, const fs::path& outPath) const {
  std::vector<std::string> argv;
  if (!emulator.empty()) argv.push_back(emulator);
  if (setup.user >= 0) {
    // Another user may not reach the build folder (under /root, say): a
    // copy in the capture folder, which anyone may read, runs instead.
    const fs::path copy = captureDir / fs::path(program).filename();
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    // Leaves 0777 without 0022, which is 0755: the other user can enter the folder and read it,
    // but cannot add or replace files there.
    fs::permissions(captureDir,
                    fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    argv.push_back(copy.string());
  } else {
    argv.push_back(program);
  }
  const fs::path capturedOut = captureDir / "stdout";
  const fs::path errPath = captureDir / "stderr";
  // A program that loops writing fails its test at the limit instead of
  // filling the disk.
  ChildSetup limited = setup;
  // A negative limit means that setup chose none; zero or more is kept.
  if (limited.fileSizeLimit < 0) limited.fileSizeLimit = kFileSizeLimit;
  const ChildUsage usage =
      runChild(argv, folder, outPath.empty() ? capturedOut : outPath, errPath, limited);
  RunResult result;
  result.exitStatus = usage.exitStatus;
  result.signal = usage.signal;
  result.maxRssKiB = usage.maxRssKiB;
  if (outPath.empty()) result.out = readFile(capturedOut);
  result.err = readFile(errPath);
  return result;
}

void runAsOrdinaryUser(const fs::path& folder, ChildSetup* setup) {
  constexpr long kNobody = 65534;
  if (geteuid() != 0) return;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    // lchown changes a symbolic link itself, so a link in folder does not give away the file it
    // points to.
    if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) {
      throw std::runtime_error("cannot hand " + entry.path().string() + " to nobody");
    }
  }
  if (chown(folder.c_str(), kNobody, kNobody) != 0) {
    throw std::runtime_error("cannot hand " + folder.string() + " to nobody");
  }
  // Set only once every change of owner has worked, so a throw leaves setup as it was.
  setup->user = kNobody;
  setup->group = kNobody;
}

ScratchFolder::ScratchFolder()
    : root(fs::temp_directory_path(), "conference-letters-e2e"),
      boxDir(root / "box"),
      runDir(boxDir / "run"),
      captureDir(root / "capture") {
  // Makes box on the way, as the parent of run.
  fs::create_directories(runDir);
  fs::create_directories(captureDir);
}

}  // namespace e2e
