/*
 * Turns a trace into a list of calls, line by line, counting each name over the whole trace but
 * keeping calls only once the program's own start has been seen.
 */
#include "sweep/traced_call.h"

#include <map>
#include <sstream>

namespace sweep {

std::vector<TracedCall> programCalls(const std::string& trace) {
  std::vector<TracedCall> calls;
  std::map<std::string, int> counts;
  bool started = false;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    // "PID name(args) = result"; signals and exits have no call.
    const std::size_t start = line.find_first_not_of(' ', line.find(' '));
    const std::size_t open = line.find('(', start);
    if (start == std::string::npos || open == std::string::npos) continue;
    const std::string name = line.substr(start, open - start);
    // A resumed call, "<... read resumed>", is no new call; counting it would shift the index of
    // the later ones.
    if (name.empty() || name.find_first_of(" -+<") != std::string::npos) continue;
    const int index = ++counts[name];
    started = started || (name == "fcntl" && line.find("fcntl(0") != std::string::npos &&
                          line.find("F_GETFD") != std::string::npos);
    if (!started) continue;
    // With -y, a descriptor is followed by its path: "close(4</dir/Ann.Lee.txt>)".
    std::string path;
    // Without a "<", from is npos and so is to, which leaves the path empty.
    const std::size_t from = line.find('<', open);
    const std::size_t to = line.find('>', from);
    if (from != std::string::npos && to != std::string::npos) {
      path = line.substr(from + 1, to - from - 1);
    }
    calls.push_back({name, index, line.find("(INJECTED") != std::string::npos, path, line});
  }
  return calls;
}

}  // namespace sweep
