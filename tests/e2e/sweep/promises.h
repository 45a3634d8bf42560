#ifndef CONFERENCE_LETTERS_TESTS_E2E_SWEEP_PROMISES_H_
#define CONFERENCE_LETTERS_TESTS_E2E_SWEEP_PROMISES_H_

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sweep {

// What a run was given.
struct Setting {
  std::optional<std::string> registration;    // participants.txt, or none when missing
  std::map<std::string, std::string> before;  // the folder before the run, by name
  bool streamsSeen = true;                    // false when standard output and error are closed
  bool joined = false;                        // both streams go to one file (2>&1)
  bool signalled = false;                     // an interruption came with the failure
  bool writesFail = false;                    // some write is failed
  bool reportsMayBeLost = false;              // writes fail at more than one call
  std::set<std::string> closeFailed;          // files this run wrote whose close failed
};

// What a run left.
struct Outcome {
  int exitStatus = -1;
  int signal = 0;
  std::string out;                          // both streams when joined
  std::string err;                          // empty when joined
  std::map<std::string, std::string> tree;  // the folder after the run, as listTree() gives it
};

// The promises that outcome breaks, one short sentence each, judged
// against the model of the registration rather than against any recorded
// run; none when it keeps them all.
std::vector<std::string> brokenPromises(const Setting& setting, const Outcome& outcome);

}  // namespace sweep

#endif  // CONFERENCE_LETTERS_TESTS_E2E_SWEEP_PROMISES_H_
