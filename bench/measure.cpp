#include "measure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/host/child_process.h"
#include "support/host/file_helpers.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

// This program, started afresh to launch one measured run.
const std::string& launcherPath() {
  static const std::string path = fs::canonical("/proc/self/exe").string();
  return path;
}

}  // namespace

Usage spawn(const std::vector<std::string>& argv, const fs::path& folder, const fs::path& outFile) {
  std::vector<std::string> launcher = {launcherPath(), "--launch", folder.string(),
                                       outFile.string()};
  launcher.insert(launcher.end(), argv.begin(), argv.end());
  const fs::path report = outFile.string() + ".usage";
  if (e2e::runChild(launcher, folder, report, "/dev/null").exitStatus != 0) {
    throw std::runtime_error(argv[0] + " failed");
  }
  Usage usage;
  std::istringstream(e2e::readFile(report)) >> usage.cpu >> usage.maxRssKiB;
  usage.out = e2e::readFile(outFile);
  return usage;
}

int launch(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::vector<std::string> command(argv + 4, argv + argc);
  const e2e::ChildUsage usage = e2e::runChild(command, argv[2], argv[3], "/dev/null");
  std::printf("%.6f %ld\n", usage.cpuSeconds, usage.maxRssKiB);
  return usage.exitStatus == 0 ? 0 : 1;
}

void settle(std::uintmax_t filesRemoved) {
  // The kernel goes on after a removal returns: it frees the files' inodes
  // and dentries after a grace period, and on a virtual machine hands the
  // freed pages back to the host 2 s after they were freed (free page
  // reporting). What of it falls into a timed run is charged to that run,
  // and it grows with the files removed, so the pause does too: 300 ms and
  // 4 us a file, 2.3 s after the 500,000 letters of the largest case. With a
  // fixed pause the program's run began within that time, and the letters
  // floor's timed part, which follows its loading of the letters, did not.
  // Waiting until the system looks quiet was the other choice; but on the
  // development machine the slab memory and the CPU's busy time are at rest
  // as soon as the removal returns, and the hand-back shows in no counter,
  // so a measured pause would end at once.
  constexpr std::chrono::milliseconds kBase{300};
  constexpr std::chrono::microseconds kPerFile{4};
  std::this_thread::sleep_for(kBase + kPerFile * static_cast<std::int64_t>(filesRemoved));
}

void removeAndSettle(const fs::path& folder) { settle(fs::remove_all(folder)); }

std::vector<std::vector<double>> timeInTurn(const std::vector<std::function<double()>>& runs,
                                            int rounds) {
  std::vector<std::vector<double>> seconds(runs.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t place = 0; place < runs.size(); ++place) {
      const std::size_t run = (static_cast<std::size_t>(round) + place) % runs.size();
      seconds[run].push_back(runs[run]());
    }
  }
  return seconds;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Ratio pairedRatio(const std::vector<double>& numerator, const std::vector<double>& denominator) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < numerator.size() && i < denominator.size(); ++i) {
    ratios.push_back(numerator[i] / denominator[i]);
  }
  if (ratios.empty()) throw std::runtime_error("no rounds to compare");
  std::sort(ratios.begin(), ratios.end());
  const std::size_t last = ratios.size() - 1;
  return {median(ratios), ratios[last / 4], ratios[last - last / 4], ratios.size()};
}

double countInstructions(const std::vector<std::string>& argv, const fs::path& folder,
                         const fs::path& scratch) {
  std::vector<std::string> command = {"valgrind", "--tool=callgrind",
                                      "--callgrind-out-file=/dev/null"};
  command.insert(command.end(), argv.begin(), argv.end());
  const fs::path report = scratch / "callgrind";
  const e2e::ChildUsage usage = e2e::runChild(command, folder, scratch / "callgrind.out", report);
  if (usage.exitStatus != 0) return 0;
  // callgrind ends with "==PID== Collected : N".
  const std::string text = e2e::readFile(report);
  const std::size_t at = text.rfind("Collected : ");
  if (at == std::string::npos) return 0;
  return std::stod(text.substr(at + 12));
}

}  // namespace bench
