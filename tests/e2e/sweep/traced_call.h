#ifndef CONFERENCE_LETTERS_TESTS_E2E_SWEEP_TRACED_CALL_H_
#define CONFERENCE_LETTERS_TESTS_E2E_SWEEP_TRACED_CALL_H_

#include <string>
#include <vector>

namespace sweep {

// One system call of a traced run, as strace's "when=" counts it.
struct TracedCall {
  std::string name;  // "openat", "write", ...
  int index = 0;     // among this name's calls of the run, from 1
  bool injected = false;
  std::string path;  // of the first descriptor, traced with -y; else empty
  std::string line;  // strace's line
};

// The calls of a trace written by `strace -f -y -o FILE`, in order, from the
// first that the program itself makes (its check of standard input) on:
// the dynamic loader's calls before it count towards the indices but are
// left out, since failing them fails no promise of the program.
std::vector<TracedCall> programCalls(const std::string& trace);

}  // namespace sweep

#endif  // CONFERENCE_LETTERS_TESTS_E2E_SWEEP_TRACED_CALL_H_
