#include "program_under_test.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "child_process.h"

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

RunResult ProgramUnderTest::runIn(const fs::path& folder, const fs::path& captureDir) const {
  std::vector<std::string> argv;
  if (!emulator.empty()) argv.push_back(emulator);
  argv.push_back(program);
  const fs::path outPath = captureDir / "stdout";
  const fs::path errPath = captureDir / "stderr";
  RunResult result;
  result.exitStatus = runChild(argv, folder, outPath, errPath).exitStatus;
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (fs::temp_directory_path() / "conference-letters-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root = pattern;
  boxDir = root / "box";
  runDir = boxDir / "run";
  captureDir = root / "capture";
  fs::create_directories(runDir);
  fs::create_directories(captureDir);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

std::map<std::string, std::string> listTree(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string relative = entry.path().lexically_relative(folder).generic_string();
    if (entry.is_symlink()) {
      entries[relative] = "<link>";
    } else if (entry.is_directory()) {
      entries[relative] = "<dir>";
    } else {
      entries[relative] = readFile(entry.path());
    }
  }
  return entries;
}

std::vector<std::string> listFolder(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace e2e
