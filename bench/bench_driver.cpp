// Times conference-letters against the floors, run by run in turn, counts
// its instructions, and prints every figure with its target: met or not met.
#include <sched.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "measure.h"
#include "registration_generator.h"
#include "support/host/file_helpers.h"
#include "support/registration_model.h"

namespace fs = std::filesystem;

namespace {

struct Options {
  std::string program;
  std::string lettersFloor;
  std::string readingFloor;
  std::string oldReadingFloor;
  fs::path scratch = "/dev/shm";
  int pairs = 41;
  bool growth = true;
  int cpu = -1;  // the CPU that every run is kept on; -1: the last one allowed
  bool pin = true;
};

// The targets.
constexpr double kLettersRatio = 1.10;
constexpr double kInstructionsPerLetter = 1500;
constexpr double kReadingRatio = 1.40;   // to the floor (bench/README.md says why)
constexpr double kOldFloorRatio = 0.75;  // to the old floor
constexpr double kInstructionsPerParticipant = 700;
constexpr double kUtf16Ratio = 1.15;  // to the UTF-8 twin
constexpr double kPeakMiB = 116;
// One name of 64 MiB, as a crash leaves a run of NUL bytes: its peak at
// most twice the token (the token held across blocks while it is read, and
// the participant's name) and what a small run needs besides.
constexpr std::size_t kLongToken = std::size_t{64} << 20;
constexpr double kLongTokenPeakMiB = 2 * 64 + 8;
constexpr double kLongTokenCpu = 0.5;      // seconds, the median
constexpr double kGrowthTolerance = 1.10;  // a size's figure over the size before

// Writes the benchmark's registration file of COUNT participants to FILE,
// each marked with S after "all", in UTF-16 LE with CR LF after "utf16",
// for measuring by hand.
int generate(int argc, char** argv) {
  bool all = false;
  bool utf16 = false;
  bool known = argc >= 4;
  for (int i = 4; i < argc; ++i) {
    const std::string word = argv[i];
    all = all || word == "all";
    utf16 = utf16 || word == "utf16";
    known = known && (word == "all" || word == "utf16");
  }
  if (!known) {
    std::fprintf(stderr, "usage: bench_driver --generate COUNT FILE [all] [utf16]\n");
    return 2;
  }
  const auto count = static_cast<std::uint32_t>(std::stoul(argv[2]));
  const std::string registration =
      bench::generateRegistration(count, all ? bench::Marks::kAll : bench::Marks::kSome);
  e2e::writeFile(argv[3], utf16 ? bench::toUtf16LittleEndianCrLf(registration) : registration);
  return 0;
}

// A folder holding only participants.txt with the bytes of registration.
fs::path freshRunFolder(const fs::path& folder, const std::string& registration) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  e2e::writeFile(folder / "participants.txt", registration);
  return folder;
}

// The letters of participants as the program must write them, checked
// against what it wrote in folder: the count, and every 97th letter's bytes.
// Returns the count.
std::size_t checkLetters(const std::string& registration, const fs::path& folder) {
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
  return written;
}

struct LettersResult {
  bench::Ratio ratio;  // program / floor
  double program = 0;  // median CPU seconds
  double floor = 0;
  std::size_t letters = 0;
};

LettersResult timeLetters(const Options& options, std::uint32_t participants, int pairs) {
  const support::TemporaryFolder work(options.scratch, "conference-letters-bench");
  const std::string registration = bench::generateRegistration(participants, bench::Marks::kSome);
  const fs::path reference = freshRunFolder(work / "reference", registration);
  bench::spawn({options.program}, reference, work / "out");
  LettersResult result;
  result.letters = checkLetters(registration, reference);
  bench::settle(0);

  const auto timeProgram = [&] {
    const fs::path run = freshRunFolder(work / "run", registration);
    const double cpu = bench::spawn({options.program}, run, work / "out").cpu;
    bench::removeAndSettle(run);
    return cpu;
  };
  const auto timeFloor = [&] {
    const fs::path target = work / "floor";
    fs::create_directories(target);
    // The floor prints the CPU time of recreating the letters alone.
    const double cpu =
        std::stod(bench::spawn({options.lettersFloor, reference.string(), target.string()}, target,
                               work / "out")
                      .out);
    bench::removeAndSettle(target);
    return cpu;
  };
  const auto seconds = bench::timeInTurn({timeProgram, timeFloor}, pairs);
  bench::removeAndSettle(reference);
  result.ratio = bench::pairedRatio(seconds[0], seconds[1]);
  result.program = bench::median(seconds[0]);
  result.floor = bench::median(seconds[1]);
  return result;
}

// User-space instructions of one whole run of the program on the letters
// case (reading, letters, start and end), per letter. 0 when not counted.
double instructionsPerLetter(const Options& options, std::uint32_t participants) {
  const support::TemporaryFolder work(options.scratch, "conference-letters-bench");
  const std::string registration = bench::generateRegistration(participants, bench::Marks::kSome);
  const fs::path run = freshRunFolder(work / "run", registration);
  const double instructions = bench::countInstructions({options.program}, run, work.path());
  const std::size_t letters = instructions > 0 ? checkLetters(registration, run) : 0;
  bench::removeAndSettle(run);
  return instructions > 0 ? instructions / static_cast<double>(letters) : 0;
}

struct ReadingResult {
  bench::Ratio ratio;     // program / floor
  bench::Ratio oldRatio;  // program / old floor, when timed
  double program = 0;     // median CPU seconds
  double floor = 0;
  double oldFloor = 0;
  long maxRssKiB = 0;  // the program's
};

// The reading case: participants each followed by an S record, so no
// letters. The program, the floor and, with old, the old floor, in turn.
ReadingResult timeReading(const Options& options, std::uint32_t participants, int rounds, bool old,
                          bool printWc) {
  const support::TemporaryFolder work(options.scratch, "conference-letters-bench");
  const std::string registration = bench::generateRegistration(participants, bench::Marks::kAll);
  const fs::path run = freshRunFolder(work / "run", registration);
  const std::string file = (run / "participants.txt").string();
  const std::string expectedOut = model::messages(model::read(registration));
  ReadingResult result;
  const auto timeProgram = [&] {
    bench::settle(0);
    const bench::Usage usage = bench::spawn({options.program}, run, work / "out");
    if (usage.out != expectedOut || e2e::listFolder(run).size() != 1) {
      throw std::runtime_error("the reading run did not give the expected messages only");
    }
    result.maxRssKiB = std::max(result.maxRssKiB, usage.maxRssKiB);
    return usage.cpu;
  };
  const auto timeFloor = [&](const std::string& floor) {
    return [&run, &work, &file, floor] {
      bench::settle(0);
      return bench::spawn({floor, file}, run, work / "out").cpu;
    };
  };
  std::vector<std::function<double()>> runs = {timeProgram, timeFloor(options.readingFloor)};
  if (old) runs.emplace_back(timeFloor(options.oldReadingFloor));
  const auto seconds = bench::timeInTurn(runs, rounds);
  result.ratio = bench::pairedRatio(seconds[0], seconds[1]);
  result.program = bench::median(seconds[0]);
  result.floor = bench::median(seconds[1]);
  if (old) {
    result.oldRatio = bench::pairedRatio(seconds[0], seconds[2]);
    result.oldFloor = bench::median(seconds[2]);
  }
  if (printWc) {
    const bench::Usage wc = bench::spawn({"/usr/bin/wc", "-w", file}, run, work / "out");
    std::printf("   wc -w on the same file: %.3f s (%s words, %.1f MiB)\n", wc.cpu,
                wc.out.substr(0, wc.out.find(' ')).c_str(),
                static_cast<double>(registration.size()) / (1024 * 1024));
  }
  return result;
}

// The program on the reading case's file saved as UTF-16 LE with CR LF,
// against the program on that file itself, its UTF-8 twin, in turn.
bench::Ratio timeUtf16(const Options& options, std::uint32_t participants, int pairs,
                       double* utf16Seconds, double* utf8Seconds) {
  const support::TemporaryFolder work(options.scratch, "conference-letters-bench");
  const std::string registration = bench::generateRegistration(participants, bench::Marks::kAll);
  const fs::path utf16 =
      freshRunFolder(work / "utf16", bench::toUtf16LittleEndianCrLf(registration));
  const fs::path utf8 = freshRunFolder(work / "utf8", registration);
  // A CR LF ends one line, so the messages are the UTF-8 file's.
  const std::string expectedOut = model::messages(model::read(registration));
  const auto timeIn = [&](const fs::path& run) {
    return [&options, &work, &expectedOut, run] {
      bench::settle(0);
      const bench::Usage usage = bench::spawn({options.program}, run, work / "out");
      if (usage.out != expectedOut || e2e::listFolder(run).size() != 1) {
        throw std::runtime_error("the run in " + run.filename().string() +
                                 " did not give the expected messages only");
      }
      return usage.cpu;
    };
  };
  const auto seconds = bench::timeInTurn({timeIn(utf16), timeIn(utf8)}, pairs);
  *utf16Seconds = bench::median(seconds[0]);
  *utf8Seconds = bench::median(seconds[1]);
  return bench::pairedRatio(seconds[0], seconds[1]);
}

// Instructions of whole runs on the reading case's file, counted by
// callgrind; 0 where not counted.
struct ReadingInstructions {
  double program = 0;
  double floor = 0;
  double oldFloor = 0;
  double programUtf16 = 0;  // on the file saved as UTF-16 LE with CR LF
};

ReadingInstructions countReading(const Options& options, std::uint32_t participants) {
  const support::TemporaryFolder work(options.scratch, "conference-letters-bench");
  const std::string registration = bench::generateRegistration(participants, bench::Marks::kAll);
  const fs::path utf8 = freshRunFolder(work / "utf8", registration);
  const fs::path utf16 =
      freshRunFolder(work / "utf16", bench::toUtf16LittleEndianCrLf(registration));
  const std::string file = (utf8 / "participants.txt").string();
  ReadingInstructions counted;
  counted.program = bench::countInstructions({options.program}, utf8, work.path());
  counted.floor = bench::countInstructions({options.readingFloor, file}, utf8, work.path());
  counted.oldFloor = bench::countInstructions({options.oldReadingFloor, file}, utf8, work.path());
  counted.programUtf16 = bench::countInstructions({options.program}, utf16, work.path());
  return counted;
}

const char* verdict(bool met) { return met ? "met" : "not met"; }

// Prints a ratio of paired runs with its target, n and the spread of the
// pairs. Returns whether the target is met.
bool reportRatio(const char* label, const bench::Ratio& ratio, double target) {
  const bool met = ratio.median <= target;
  std::printf("   %s: %.3f (target <= %.2f: %s; n = %zu, middle half of the ratios %.3f-%.3f)\n",
              label, ratio.median, target, verdict(met), ratio.n, ratio.lowQuartile,
              ratio.highQuartile);
  return met;
}

// Whether each of figures, ordered by size, is at most kGrowthTolerance
// times the one before: flat, within the spread of a median of few runs,
// or falling.
bool flatOrFalling(const std::vector<double>& figures) {
  for (std::size_t i = 1; i < figures.size(); ++i) {
    if (figures[i] > figures[i - 1] * kGrowthTolerance) return false;
  }
  return true;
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
    } else if (const char* v = value("--old-reading-floor")) {
      options.oldReadingFloor = v;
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
  if (options.program.empty() || options.lettersFloor.empty() || options.readingFloor.empty() ||
      options.oldReadingFloor.empty()) {
    throw std::runtime_error(
        "usage: bench_driver --program=P --letters-floor=F --reading-floor=F "
        "--old-reading-floor=F [--scratch=DIR] [--pairs=N] [--no-growth] [--cpu=N|any]");
  }
  // The children start in other folders.
  for (std::string* path :
       {&options.program, &options.lettersFloor, &options.readingFloor, &options.oldReadingFloor}) {
    *path = fs::absolute(*path).string();
  }
  return options;
}

// The letters rows of the growth figures: CPU per letter and per
// participant at three sizes, and instructions per letter. The CPU per
// letter at 500,000 moves with the kernel's cost of a folder of half a
// million files, which the floor pays as much (9.6 or 21.1 µs a letter in two
// runs of one program), so the CPU is judged as the program's over the
// floor's at the same size, and the instructions as they are.
bool reportLettersGrowth(const Options& options, double instructionsAt50k) {
  std::printf(
      "   letters, CPU microseconds (program / floor), the ratio of the CPU times, and "
      "instructions (callgrind):\n");
  std::vector<double> ratios;
  std::vector<double> instructions;
  for (const std::uint32_t n : {5000u, 50000u, 500000u}) {
    // Letters of 500,000 participants take about 2 GiB of tmpfs pages
    // twice over (the reference run and the timed one).
    const double needGiB = static_cast<double>(n) * 2 * 4096 / (1 << 30) + 0.5;
    if (freeGiB(options.scratch) < needGiB) {
      std::printf("   letters %8u: skipped, %.1f GiB free, %.1f needed\n", n,
                  freeGiB(options.scratch), needGiB);
      continue;
    }
    const LettersResult r = timeLetters(options, n, std::min(options.pairs, n > 50000 ? 5 : 7));
    const double letters = static_cast<double>(r.letters);
    const double counted = n == 50000 ? instructionsAt50k : instructionsPerLetter(options, n);
    ratios.push_back(r.ratio.median);
    if (counted > 0) instructions.push_back(counted);
    std::printf(
        "   letters %8u: per letter %.2f / %.2f, per participant %.2f / %.2f, ratio %.3f "
        "(n = %zu), %.0f instructions per letter\n",
        n, r.program * 1e6 / letters, r.floor * 1e6 / letters, r.program * 1e6 / n,
        r.floor * 1e6 / n, r.ratio.median, r.ratio.n, counted);
  }
  if (ratios.size() < 3) {
    std::printf("   the program's letters figures: not judged, a size was skipped (not met)\n");
    return false;
  }
  const bool met = flatOrFalling(ratios) && flatOrFalling(instructions);
  std::printf(
      "   the program's letters figures flat or falling (CPU per letter and per participant over "
      "the floor's: %s, instructions per letter: %s): %s\n",
      flatOrFalling(ratios) ? "yes" : "no", flatOrFalling(instructions) ? "yes" : "no",
      verdict(met));
  return met;
}

// The reading rows of the growth figures: CPU per participant at a tenth
// and ten times the reading case, with the peak memory.
bool reportReadingGrowth(const Options& options) {
  std::printf(
      "   reading, CPU microseconds per participant (program / floor), the ratio, and the "
      "program's peak memory:\n");
  std::vector<double> perParticipant;
  for (const std::uint32_t n : {100000u, 1000000u, 10000000u}) {
    const ReadingResult r =
        timeReading(options, n, std::min(options.pairs, n > 1000000 ? 3 : 7), false, false);
    perParticipant.push_back(r.program / n);
    std::printf("   reading %8u: %.3f / %.3f, ratio %.3f (n = %zu), peak %.0f MiB\n", n,
                r.program * 1e6 / n, r.floor * 1e6 / n, r.ratio.median, r.ratio.n,
                static_cast<double>(r.maxRssKiB) / 1024);
  }
  const bool met = flatOrFalling(perParticipant);
  std::printf("   the program's CPU per participant flat or falling: %s\n", verdict(met));
  return met;
}

struct LongTokenResult {
  double cpu = 0;  // median CPU seconds
  double peakMiB = 0;
};

// The registration "A", a token of kLongToken NUL bytes, "Lee Dr", and one
// ordinary participant; each run in a fresh folder, its letters checked.
LongTokenResult timeLongToken(const Options& options, int rounds) {
  const support::TemporaryFolder work(options.scratch, "conference-letters-bench");
  const std::string registration = "A " + std::string(kLongToken, '\0') + " Lee Dr\nA Ann Lee Dr\n";
  std::vector<double> cpu;
  long peakKiB = 0;
  for (int round = 0; round < rounds; ++round) {
    const fs::path run = freshRunFolder(work / "run", registration);
    bench::settle(0);
    const bench::Usage usage = bench::spawn({options.program}, run, work / "out");
    checkLetters(registration, run);
    cpu.push_back(usage.cpu);
    peakKiB = std::max(peakKiB, usage.maxRssKiB);
  }
  return {bench::median(cpu), static_cast<double>(peakKiB) / 1024};
}

int runBenchmarks(const Options& options) {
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

  const LettersResult letters = timeLetters(options, 50000, options.pairs);
  std::printf("1. letters, 50,000 participants: program %.3f s, floor %.3f s\n", letters.program,
              letters.floor);
  allMet = reportRatio("program / floor", letters.ratio, kLettersRatio) && allMet;
  const double perLetter = instructionsPerLetter(options, 50000);
  if (perLetter > 0) {
    allMet = perLetter <= kInstructionsPerLetter && allMet;
    std::printf(
        "   instructions of the whole run (callgrind), per letter: %.0f (target <= %.0f: %s)\n",
        perLetter, kInstructionsPerLetter, verdict(perLetter <= kInstructionsPerLetter));
  } else {
    std::printf("   instructions: not counted (needs valgrind)\n");
  }

  constexpr std::uint32_t kReading = 1000000;
  const ReadingResult reading = timeReading(options, kReading, options.pairs, true, false);
  std::printf(
      "2. reading, 1,000,000 participants each marked: program %.3f s, floor %.3f s, old floor "
      "%.3f s\n",
      reading.program, reading.floor, reading.oldFloor);
  allMet = reportRatio("program / floor", reading.ratio, kReadingRatio) && allMet;
  allMet = reportRatio("program / old floor", reading.oldRatio, kOldFloorRatio) && allMet;
  const ReadingInstructions counted = countReading(options, kReading);
  if (counted.program > 0 && counted.floor > 0) {
    const double program = counted.program / kReading;
    allMet = program <= kInstructionsPerParticipant && allMet;
    std::printf(
        "   instructions of the whole run (callgrind), per participant: program %.0f (target <= "
        "%.0f: %s), floor %.0f, old floor %.0f\n",
        program, kInstructionsPerParticipant, verdict(program <= kInstructionsPerParticipant),
        counted.floor / kReading, counted.oldFloor / kReading);
  } else {
    std::printf("   instructions: not counted (needs valgrind)\n");
  }
  timeReading(options, kReading, 1, false, true);

  double utf16Seconds = 0;
  double utf8Seconds = 0;
  const bench::Ratio utf16 =
      timeUtf16(options, kReading, options.pairs, &utf16Seconds, &utf8Seconds);
  std::printf(
      "3. reading, the file of 2 saved as UTF-16 LE with CR LF: program %.3f s, on the file of 2, "
      "its UTF-8 twin, %.3f s\n",
      utf16Seconds, utf8Seconds);
  allMet = reportRatio("UTF-16 / UTF-8", utf16, kUtf16Ratio) && allMet;
  if (counted.programUtf16 > 0 && counted.program > 0) {
    std::printf(
        "   instructions (callgrind), UTF-16 / UTF-8: %.3f (%.0f and %.0f per participant)\n",
        counted.programUtf16 / counted.program, counted.programUtf16 / kReading,
        counted.program / kReading);
  } else {
    std::printf("   instructions: not counted (needs valgrind)\n");
  }

  const double rssMiB = static_cast<double>(reading.maxRssKiB) / 1024;
  allMet = rssMiB <= kPeakMiB && allMet;
  std::printf("4. memory, peak resident of case 2: %.1f MiB (target <= %.0f MiB: %s)\n", rssMiB,
              kPeakMiB, verdict(rssMiB <= kPeakMiB));

  const LongTokenResult longToken = timeLongToken(options, std::min(options.pairs, 7));
  const bool longTokenMet =
      longToken.peakMiB <= kLongTokenPeakMiB && longToken.cpu <= kLongTokenCpu;
  allMet = longTokenMet && allMet;
  std::printf(
      "4b. a damaged file, one name of 64 MiB of NUL bytes: peak %.1f MiB (target <= %.0f MiB), "
      "CPU %.3f s (target <= %.2f s): %s\n",
      longToken.peakMiB, kLongTokenPeakMiB, longToken.cpu, kLongTokenCpu, verdict(longTokenMet));

  if (options.growth) {
    std::printf(
        "5. growth (target: flat or falling, each size at most %.0f%% above the one before):\n",
        (kGrowthTolerance - 1) * 100);
    allMet = reportLettersGrowth(options, perLetter) && allMet;
    allMet = reportReadingGrowth(options) && allMet;
  }
  std::printf("%s\n", allMet ? "every target met" : "a target was not met");
  return allMet ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc > 1 && std::string(argv[1]) == "--launch") return bench::launch(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--generate") return generate(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is known
    return runBenchmarks(parse(argc, argv));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_driver: %s\n", error.what());
    return 2;
  }
}
