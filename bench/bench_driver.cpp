// Times conference-letters against the floors, pair by pair, and prints the
// median of the per-pair CPU-time ratios with the targets.
#include <sched.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "registration_generator.h"
#include "support/host/child_process.h"
#include "support/host/file_helpers.h"
#include "support/registration_model.h"

namespace fs = std::filesystem;

namespace {

struct Options {
  std::string program;
  std::string lettersFloor;
  std::string readingFloor;
  fs::path scratch = "/dev/shm";
  int pairs = 41;
  bool growth = true;
  int cpu = -1;  // the CPU that every run is kept on; -1: the last one allowed
  bool pin = true;
};

struct Usage {
  double cpu = 0;  // user + system seconds
  long maxRssKiB = 0;
  std::string out;  // standard output
};

// This driver, started afresh to launch one measured run.
const std::string& launcherPath() {
  static const std::string path = fs::canonical("/proc/self/exe").string();
  return path;
}

// Runs argv in folder and waits for it; it must succeed. A child inherits
// the peak memory of the process it was forked from, so the run is started
// by a fresh, small launcher process, which reports what it cost.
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

// The launcher: runs the command after FOLDER and OUT, and prints its CPU
// seconds and peak resident KiB. Fails when the command fails.
int launch(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::vector<std::string> command(argv + 4, argv + argc);
  const e2e::ChildUsage usage = e2e::runChild(command, argv[2], argv[3], "/dev/null");
  std::printf("%.6f %ld\n", usage.cpuSeconds, usage.maxRssKiB);
  return usage.exitStatus == 0 ? 0 : 1;
}

// Writes the benchmark's registration file of COUNT participants to FILE,
// each marked with S when "all" follows, for measuring by hand.
int generate(int argc, char** argv) {
  if (argc < 4 || argc > 5 || (argc == 5 && std::string(argv[4]) != "all")) {
    std::fprintf(stderr, "usage: bench_driver --generate COUNT FILE [all]\n");
    return 2;
  }
  const auto count = static_cast<std::uint32_t>(std::stoul(argv[2]));
  e2e::writeFile(argv[3], bench::generateRegistration(
                              count, argc == 5 ? bench::Marks::kAll : bench::Marks::kSome));
  return 0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Gives the kernel time to finish freeing what the last removal of a
// folder of letters left, so that it is not charged to the next run.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// A folder holding only participants.txt.
fs::path freshRunFolder(const fs::path& folder, const fs::path& registration) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(registration, folder / "participants.txt");
  return folder;
}

struct PairResult {
  double ratio;
  double program;
  double floor;
  long maxRssKiB;
  double lowQuartile;  // of the per-pair ratios, to show their spread
  double highQuartile;
};

PairResult summarise(const std::vector<double>& program, const std::vector<double>& floor,
                     long maxRssKiB) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < program.size(); ++i) ratios.push_back(program[i] / floor[i]);
  std::sort(ratios.begin(), ratios.end());
  const std::size_t last = ratios.size() - 1;
  return {median(ratios), median(program),  median(floor),
          maxRssKiB,      ratios[last / 4], ratios[last - last / 4]};
}

// The letters of participants as the program must write them, checked
// against what it wrote in folder: the count, and every 97th letter's bytes.
void checkLetters(const std::string& registration, const fs::path& folder) {
  const model::Letters expected = model::letters(model::read(registration), false);
  const std::size_t written = e2e::listFolder(folder).size() - 1;
  if (written != expected.files.size()) {
    throw std::runtime_error("wrote " + std::to_string(written) + " letters, expected " +
                             std::to_string(expected.files.size()));
  }
  std::size_t index = 0;
  for (const auto& [name, text] : expected.files) {
    if (index++ % 97 == 0 && e2e::readFile(folder / name) != text) {
      throw std::runtime_error("letter " + name + " differs from the expected bytes");
    }
  }
}

// User-space instructions of one whole run of the program on the letters
// case, per letter, counted by callgrind: exact and the same on a loaded
// machine. 0 when valgrind cannot be run.
double instructionsPerLetter(const Options& options, std::uint32_t participants) {
  const support::TemporaryFolder work(options.scratch, "conference-letters-bench");
  const std::string registration = bench::generateRegistration(participants, bench::Marks::kSome);
  e2e::writeFile(work / "participants.txt", registration);
  const fs::path run = freshRunFolder(work / "run", work / "participants.txt");
  const fs::path report = work / "callgrind";
  const e2e::ChildUsage usage = e2e::runChild(
      {"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", options.program}, run,
      work / "out", report);
  if (usage.exitStatus != 0) return 0;
  checkLetters(registration, run);
  // callgrind ends with "==PID== Collected : N".
  const std::string text = e2e::readFile(report);
  const std::size_t at = text.rfind("Collected : ");
  if (at == std::string::npos) return 0;
  const double letters =
      static_cast<double>(model::letters(model::read(registration), false).files.size());
  return std::stod(text.substr(at + 12)) / letters;
}

PairResult timeLetters(const Options& options, std::uint32_t participants, int pairs) {
  const support::TemporaryFolder work(options.scratch, "conference-letters-bench");
  const std::string registration = bench::generateRegistration(participants, bench::Marks::kSome);
  e2e::writeFile(work / "participants.txt", registration);
  const fs::path reference = freshRunFolder(work / "reference", work / "participants.txt");
  spawn({options.program}, reference, work / "out");
  checkLetters(registration, reference);

  std::vector<double> program(static_cast<std::size_t>(pairs));
  std::vector<double> floor(static_cast<std::size_t>(pairs));
  const auto timeProgram = [&](std::size_t pair) {
    const fs::path run = freshRunFolder(work / "run", work / "participants.txt");
    settle();
    program[pair] = spawn({options.program}, run, work / "out").cpu;
    fs::remove_all(run);
  };
  const auto timeFloor = [&](std::size_t pair) {
    const fs::path target = work / "floor";
    fs::create_directories(target);
    settle();
    floor[pair] = std::stod(
        spawn({options.lettersFloor, reference.string(), target.string()}, target, work / "out")
            .out);
    fs::remove_all(target);
  };
  // Alternating which goes first cancels what one run leaves to the next.
  for (std::size_t pair = 0; pair < program.size(); ++pair) {
    if (pair % 2 == 0) {
      timeProgram(pair);
      timeFloor(pair);
    } else {
      timeFloor(pair);
      timeProgram(pair);
    }
  }
  return summarise(program, floor, 0);
}

PairResult timeReading(const Options& options, std::uint32_t participants, int pairs,
                       bool printWc) {
  const support::TemporaryFolder work(options.scratch, "conference-letters-bench");
  const std::string registration = bench::generateRegistration(participants, bench::Marks::kAll);
  e2e::writeFile(work / "participants.txt", registration);
  const fs::path run = freshRunFolder(work / "run", work / "participants.txt");
  const std::string expectedOut = model::messages(model::read(registration));
  std::vector<double> program;
  std::vector<double> floor;
  long maxRss = 0;
  for (int pair = 0; pair < pairs; ++pair) {
    settle();
    const Usage usage = spawn({options.program}, run, work / "out");
    if (usage.out != expectedOut || e2e::listFolder(run).size() != 1) {
      throw std::runtime_error("the reading run did not give the expected messages only");
    }
    program.push_back(usage.cpu);
    maxRss = std::max(maxRss, usage.maxRssKiB);
    floor.push_back(
        spawn({options.readingFloor, (run / "participants.txt").string()}, run, work / "out").cpu);
  }
  if (printWc) {
    const Usage wc = spawn({"/usr/bin/wc", "-w", "participants.txt"}, run, work / "out");
    std::printf("   wc -w on the same file: %.3f s (%s words, %.1f MiB)\n", wc.cpu,
                wc.out.substr(0, wc.out.find(' ')).c_str(),
                static_cast<double>(registration.size()) / (1024 * 1024));
  }
  return summarise(program, floor, maxRss);
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

// Prints one ratio figure with its target and the spread of its pairs.
// Returns whether the target is met.
bool reportRatio(const char* label, const PairResult& result, double target) {
  const bool met = result.ratio <= target;
  std::printf(
      "%s: program %.3f s, floor %.3f s, ratio %.3f (target <= %.2f: %s; middle half of the "
      "pairs %.3f-%.3f)\n",
      label, result.program, result.floor, result.ratio, target, verdict(met), result.lowQuartile,
      result.highQuartile);
  return met;
}

// Keeps this driver, and so every run it starts, on one CPU: a run that
// moves between CPUs, or shares one with the other side of its pair only
// sometimes, varies more. Returns the CPU, or -1 when pinning failed.
int pinToOneCpu(int cpu) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
  if (cpu < 0) {
    for (int c = CPU_SETSIZE - 1; c >= 0 && cpu < 0; --c) {
      if (CPU_ISSET(c, &allowed)) cpu = c;
    }
  }
  if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &allowed)) return -1;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return sched_setaffinity(0, sizeof one, &one) == 0 ? cpu : -1;
}

// Free bytes in the scratch folder, which must hold a run's letters twice.
double freeGiB(const fs::path& folder) {
  struct statvfs info {};
  if (statvfs(folder.c_str(), &info) != 0) return 0;
  return static_cast<double>(info.f_bavail) * static_cast<double>(info.f_frsize) / (1 << 30);
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const auto value = [&](const char* flag) -> const char* {
      const std::string prefix = std::string(flag) + "=";
      return word.rfind(prefix, 0) == 0 ? argv[i] + prefix.size() : nullptr;
    };
    if (const char* v = value("--program")) {
      options.program = v;
    } else if (const char* v = value("--letters-floor")) {
      options.lettersFloor = v;
    } else if (const char* v = value("--reading-floor")) {
      options.readingFloor = v;
    } else if (const char* v = value("--scratch")) {
      options.scratch = v;
    } else if (const char* v = value("--pairs")) {
      options.pairs = std::max(1, std::atoi(v));
    } else if (word == "--no-growth") {
      options.growth = false;
    } else if (const char* v = value("--cpu")) {
      options.pin = std::string(v) != "any";
      options.cpu = options.pin ? std::atoi(v) : -1;
    } else {
      throw std::runtime_error("unknown argument: " + word);
    }
  }
  if (options.program.empty() || options.lettersFloor.empty() || options.readingFloor.empty()) {
    throw std::runtime_error(
        "usage: bench_driver --program=P --letters-floor=F --reading-floor=F "
        "[--scratch=DIR] [--pairs=N] [--no-growth] [--cpu=N|any]");
  }
  // The children start in other folders.
  for (std::string* path : {&options.program, &options.lettersFloor, &options.readingFloor}) {
    *path = fs::absolute(*path).string();
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc > 1 && std::string(argv[1]) == "--launch") return launch(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--generate") return generate(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is known
    const Options options = parse(argc, argv);
    struct statfs info {};
    const bool tmpfs = statfs(options.scratch.c_str(), &info) == 0 && info.f_type == 0x01021994;
    const int cpu = options.pin ? pinToOneCpu(options.cpu) : -1;
    if (options.pin && cpu < 0) throw std::runtime_error("cannot keep the runs on one CPU");
    const std::string where = cpu < 0 ? std::string("any CPU") : "CPU " + std::to_string(cpu);
    std::printf(
        "machine: %u cores; runs on %s; scratch %s (%s, %.1f GiB free); %d pairs per figure\n",
        std::thread::hardware_concurrency(), where.c_str(), options.scratch.c_str(),
        tmpfs ? "tmpfs" : "NOT tmpfs", freeGiB(options.scratch), options.pairs);
    bool allMet = true;

    const PairResult letters = timeLetters(options, 50000, options.pairs);
    allMet = reportRatio("1. letters, 50,000 participants", letters, 1.20) && allMet;
    const double instructions = instructionsPerLetter(options, 50000);
    if (instructions > 0) {
      allMet = allMet && instructions <= 2500;
      std::printf(
          "   instructions of the whole run (callgrind), per letter: %.0f (target <= 2500: %s)\n",
          instructions, verdict(instructions <= 2500));
    } else {
      std::printf("   instructions: not counted (needs valgrind)\n");
    }

    const PairResult reading = timeReading(options, 1000000, options.pairs, false);
    allMet = reportRatio("2. reading, 1,000,000 participants each marked", reading, 1.20) && allMet;
    timeReading(options, 1000000, 1, true);

    const double rssMiB = static_cast<double>(reading.maxRssKiB) / 1024;
    allMet = allMet && rssMiB <= 130;
    std::printf("3. memory, peak resident of case 2: %.1f MiB (target <= 130 MiB: %s)\n", rssMiB,
                verdict(rssMiB <= 130));

    if (options.growth) {
      std::printf("4. growth, CPU microseconds per participant (program / floor, ratio):\n");
      for (const std::uint32_t n : {5000u, 50000u, 500000u}) {
        // Letters of 500,000 participants take about 2 GiB of tmpfs pages
        // twice over (the reference run and the timed one).
        const double needGiB = static_cast<double>(n) * 2 * 4096 / (1 << 30) + 0.5;
        if (freeGiB(options.scratch) < needGiB) {
          std::printf("   letters %7u: skipped, %.1f GiB free, %.1f needed\n", n,
                      freeGiB(options.scratch), needGiB);
          continue;
        }
        const PairResult r = timeLetters(options, n, std::min(options.pairs, n > 50000 ? 3 : 7));
        std::printf("   letters %8u: %.2f / %.2f, %.3f\n", n, r.program * 1e6 / n,
                    r.floor * 1e6 / n, r.ratio);
      }
      for (const std::uint32_t n : {100000u, 1000000u, 10000000u}) {
        const PairResult r =
            timeReading(options, n, std::min(options.pairs, n > 1000000 ? 3 : 7), false);
        std::printf("   reading %8u: %.3f / %.3f, %.3f, peak %.0f MiB\n", n, r.program * 1e6 / n,
                    r.floor * 1e6 / n, r.ratio, static_cast<double>(r.maxRssKiB) / 1024);
      }
    }
    std::printf("%s\n", allMet ? "all targets met" : "a target was MISSED");
    return allMet ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_driver: %s\n", error.what());
    return 2;
  }
}
