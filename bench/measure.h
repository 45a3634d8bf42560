#ifndef CONFERENCE_LETTERS_BENCH_MEASURE_H_
#define CONFERENCE_LETTERS_BENCH_MEASURE_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// What one run cost.
struct Usage {
  double cpu = 0;  // user + system seconds
  long maxRssKiB = 0;
  std::string out;  // standard output
};

// Runs argv in folder and waits for it; it must succeed. A child inherits
// the peak memory of the process it was forked from, so the run is started
// by a fresh, small launcher process (this program with --launch), which
// reports what it cost. Standard output goes to outFile.
Usage spawn(const std::vector<std::string>& argv, const std::filesystem::path& folder,
            const std::filesystem::path& outFile);

// The launcher: "--launch FOLDER OUT COMMAND...". Runs the command and
// prints its CPU seconds and peak resident KiB. Fails when the command fails.
int launch(int argc, char** argv);

// Waits before a timed run, longer after removing more files (see the
// definition for why).
void settle(std::uintmax_t filesRemoved);

// Removes folder and all it holds, then settles. A folder that is not there
// is no error.
void removeAndSettle(const std::filesystem::path& folder);

// Times each of runs, which return CPU seconds, rounds times. Round r starts
// with run r (modulo their number) and goes on in turn, so that each run
// takes each place in a round equally often: what one run leaves to the
// next falls on every run alike. Returns the seconds of each run, round by
// round.
std::vector<std::vector<double>> timeInTurn(const std::vector<std::function<double()>>& runs,
                                            int rounds);

double median(std::vector<double> values);

// The per-round ratios of two runs timed in the same rounds.
struct Ratio {
  double median = 0;
  double lowQuartile = 0;  // the middle half of the ratios, to show their spread
  double highQuartile = 0;
  std::size_t n = 0;
};
Ratio pairedRatio(const std::vector<double>& numerator, const std::vector<double>& denominator);

// The user-space instructions of one whole run of argv in folder, counted
// by callgrind: exact, and the same on a loaded machine. 0 when valgrind
// cannot run it. scratch is a folder for valgrind's report.
double countInstructions(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                         const std::filesystem::path& scratch);

}  // namespace bench

#endif  // CONFERENCE_LETTERS_BENCH_MEASURE_H_
