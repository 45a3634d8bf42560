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
    if (name.empty() || name.find_first_of(" -+<") != std::string::npos) continue;
    const int index = ++counts[name];
    started = started || line.find("fcntl(0, F_GETFD)") != std::string::npos;
    if (!started) continue;
    calls.push_back({name, index, line.find("(INJECTED") != std::string::npos, line});
  }
  return calls;
}

}  // namespace sweep
