// Fails each call that the program makes, in turn, with each error that
// call can really return: once, from then on, and with an interruption on
// the same call; then, for each failure that set off a way back (a removal,
// a stand-in, a report), each call of that way back too. After every run
// the promises are judged against the model. Linux with strace only.
//
//   fault_sweep --program=PATH [--jobs=N]
//
// Prints one line per broken promise, with the strace options that give
// it, and exits 1 when there is any.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/host/child_process.h"
#include "support/host/file_helpers.h"
#include "sweep/promises.h"
#include "sweep/traced_call.h"

namespace fs = std::filesystem;

namespace sweep {
namespace {

// The errors each call of the sweep can really return.
const std::map<std::string, std::vector<std::string>> kErrors = {
    {"openat", {"EINTR", "EACCES", "ENOMEM", "EMFILE", "ENFILE", "ENOSPC", "EDQUOT", "EAGAIN"}},
    {"read", {"EINTR", "EIO", "ENOMEM", "EAGAIN"}},
    {"write", {"EINTR", "EIO", "ENOSPC", "EDQUOT", "EFBIG", "EAGAIN"}},
    {"close", {"EINTR", "EIO", "ENOSPC", "EDQUOT"}},
    {"lseek", {"EIO"}},
    {"fstat", {"EIO", "ENOMEM", "EACCES"}},
    {"newfstatat", {"EIO", "ENOMEM", "EACCES"}},
    {"statx", {"EIO", "ENOMEM", "EACCES"}},
    {"pipe2", {"EMFILE", "ENFILE"}},
    {"getdents64", {"EIO", "ENOMEM"}},
    {"getcwd", {"ENOENT", "ENOMEM"}},
    {"unlink", {"EIO", "EACCES"}},
    {"unlinkat", {"EIO", "EACCES"}},
};

// What fcntl can return depends on the command: the lookups and the flag
// changes of this program can fail only for a descriptor that is not open.
const std::vector<std::string>& errorsOf(const TracedCall& call) {
  static const std::vector<std::string> kNone;
  static const std::vector<std::string> kDuplicate = {"EMFILE", "EINVAL"};
  static const std::vector<std::string> kLock = {"EINTR", "EAGAIN", "ENOLCK"};
  if (call.name == "fcntl") {
    if (call.line.find("F_DUPFD") != std::string::npos) return kDuplicate;
    if (call.line.find("F_SETLK") != std::string::npos) return kLock;
    return kNone;
  }
  const auto errors = kErrors.find(call.name);
  return errors == kErrors.end() ? kNone : errors->second;
}

// How many calls after a failure make up its way back.
constexpr std::size_t kWayBack = 6;

// A registration that takes every path: letters, a bad record, a marked
// participant, an overwrite, a refused name, a letter over an older file.
const std::string kRegistration =
    "A Ann Lee Dr\nx\nA Bob Tan S 7\nA Ann Lee S 5\nA a/b c Dr\nA Cy Do Prof\nS\nA Dan Wu S 12\n";

enum class Streams { kFiles, kJoined, kClosed };

struct Scenario {
  std::string name;
  std::string shell;  // how to set it up by hand
  std::map<std::string, std::string> folder;
  Streams streams;
};

const std::vector<Scenario>& scenarios() {
  const std::map<std::string, std::string> full = {{"participants.txt", kRegistration},
                                                   {"Bob.Tan.txt", "an older letter\n"},
                                                   {"notes.txt", "not a letter\n"}};
  static const std::vector<Scenario> all = {
      {"files", ">out 2>err", full, Streams::kFiles},
      {"joined", ">>out 2>&1", full, Streams::kJoined},
      {"closed", ">&- 2>&-", full, Streams::kClosed},
      {"look-alike",
       ">out 2>err, participants.txt renamed participants.txt.txt",
       {{"participants.txt.txt", kRegistration}, {"notes.txt", "not a letter\n"}},
       Streams::kFiles},
  };
  return all;
}

struct Failure {
  std::string call;
  std::string error;
  std::string when;
  bool signal = false;

  std::string option() const {
    return "inject=" + call + ":error=" + error + (signal ? ":signal=SIGINT" : "") +
           ":when=" + when;
  }
};

struct Injection {
  const Scenario* scenario = nullptr;
  std::vector<Failure> failures;
  bool wayBack = false;  // whether to follow its way back

  std::string options() const {
    std::string text;
    for (const Failure& failure : failures) text += " -e " + failure.option();
    return text;
  }
};

struct Run {
  Outcome outcome;
  std::vector<TracedCall> calls;  // when traced
};

class Sweep {
 public:
  Sweep(std::string program, unsigned jobs) : program(std::move(program)), jobs(jobs) {}

  int sweepAll() {
    const auto start = std::chrono::steady_clock::now();
    // What a run by hand needs: the folder and the redirections.
    for (const Scenario& scenario : scenarios()) {
      std::cout << "scenario " << scenario.name << ": " << scenario.shell << "; the folder:";
      for (const auto& [name, bytes] : scenario.folder) {
        std::string shown;
        for (const char c : bytes) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
        std::cout << ' ' << name << " \"" << shown << '"';
      }
      std::cout << '\n';
    }
    std::vector<Injection> first;
    for (const Scenario& scenario : scenarios()) {
      const Run recorded = runOne({&scenario, {}, true});
      judge({&scenario, {}, false}, recorded);
      if (recorded.calls.empty()) {
        std::cout << "broken: [" << scenario.name << "] no call of the program was recorded\n";
        unrecorded = true;
      }
      baseline[&scenario] = recorded.outcome;
      for (const TracedCall& call : recorded.calls) {
        const std::string at = std::to_string(call.index);
        for (const std::string& error : errorsOf(call)) {
          first.push_back({&scenario, {{call.name, error, at, false}}, true});
          // EINTR comes only with a signal: never without end.
          if (error != "EINTR") {
            first.push_back({&scenario, {{call.name, error, at + "+", false}}, true});
          }
          first.push_back({&scenario, {{call.name, error, at, true}}, false});
        }
      }
    }
    std::vector<Injection> second;
    std::mutex found;
    runAll(first, [&](const Injection& injection, const Run& run) {
      std::vector<Injection> more = wayBackOf(injection, run);
      const std::lock_guard<std::mutex> lock(found);
      second.insert(second.end(), more.begin(), more.end());
    });
    runAll(second, {});
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "sweep: " << runs << " runs (" << first.size() << " first failures, "
              << second.size() << " on their way back) in " << static_cast<int>(seconds) << " s on "
              << jobs << " jobs; " << findings << " broken promises\n";
    std::cout << "sweep: " << (runs - failedRuns) << " passed, " << failedRuns << " failed\n";
    return failedRuns == 0 && !unrecorded ? 0 : 1;
  }

 private:
  // Runs each injection on a job of its own, then hands it to then.
  void runAll(const std::vector<Injection>& injections,
              const std::function<void(const Injection&, const Run&)>& then) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned j = 0; j < jobs; ++j) {
      workers.emplace_back([&] {
        for (std::size_t i; (i = next++) < injections.size();) {
          const Run run = runOne(injections[i]);
          judge(injections[i], run);
          if (then) then(injections[i], run);
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
  }

  // The way back of a failure that reported, removed or stood in for
  // something: each of the next calls that it made, failed from one index
  // to each later one of its name in the way back, with each of its errors.
  std::vector<Injection> wayBackOf(const Injection& injection, const Run& run) const {
    const Failure& failure = injection.failures.front();
    const Outcome& usual = baseline.at(injection.scenario);
    if (!injection.wayBack || (run.outcome.out == usual.out && run.outcome.err == usual.err &&
                               run.outcome.tree == usual.tree && failure.call != "pipe2")) {
      return {};
    }
    const auto injected = std::find_if(run.calls.begin(), run.calls.end(),
                                       [](const TracedCall& call) { return call.injected; });
    if (injected == run.calls.end()) return {};
    std::map<std::string, std::vector<const TracedCall*>> calls;  // by name, in the way back
    std::size_t taken = 0;
    for (auto call = injected + 1; call != run.calls.end() && taken < kWayBack; ++call) {
      if (call->injected || errorsOf(*call).empty()) continue;
      calls[call->name].push_back(&*call);
      ++taken;
    }
    const bool once = failure.when.back() != '+';
    const int failedAt = std::stoi(failure.when);
    std::vector<Injection> more;
    for (const auto& [name, at] : calls) {
      for (std::size_t a = 0; a < at.size(); ++a) {
        for (std::size_t b = a; b < at.size(); ++b) {
          for (const std::string& error : errorsOf(*at[a])) {
            Injection next{injection.scenario, {}, false};
            const std::string from = std::to_string(at[a]->index);
            const std::string to = std::to_string(at[b]->index);
            std::string range = from;
            if (a != b) range.append("..").append(to);
            if (name != failure.call) {
              next.failures = {failure, {name, error, range, false}};
            } else if (once && at[a]->index == failedAt + 1) {
              // One call takes one failure: the first joins the range.
              next.failures = {{name, error, failure.when + ".." + to, false}};
            } else {
              continue;
            }
            more.push_back(next);
          }
        }
      }
    }
    return more;
  }

  Run runOne(const Injection& injection) {
    const Scenario& scenario = *injection.scenario;
    const e2e::TemporaryFolder root(fs::temp_directory_path(), "conference-letters-sweep");
    const fs::path folder = root / "run";
    fs::create_directory(folder);
    for (const auto& [name, bytes] : scenario.folder) e2e::writeFile(folder / name, bytes);
    const fs::path trace = root / "trace";
    e2e::ChildSetup setup;
    setup.timeoutSeconds = 20;
    // A run that loops writing fails at the limit instead of filling the
    // disk.
    setup.fileSizeLimit = 64L << 20;
    if (scenario.streams == Streams::kJoined) {
      setup.wrapper = {"sh", "-c", "exec \"$@\" 2>&1", "sh"};
      setup.output = e2e::ChildSetup::Output::kAppend;
    }
    if (scenario.streams == Streams::kClosed) setup.closedStreams = {1, 2};
    for (const char* word : {"strace", "-f", "-y", "-o"}) setup.wrapper.emplace_back(word);
    setup.wrapper.push_back(trace.string());
    for (const Failure& failure : injection.failures) {
      setup.wrapper.emplace_back("-e");
      setup.wrapper.push_back(failure.option());
    }
    setup.wrapper.emplace_back("--");
    const e2e::ChildUsage usage =
        e2e::runChild({program}, folder, root / "out", root / "err", setup);
    Run run;
    run.outcome.exitStatus = usage.exitStatus;
    run.outcome.signal = usage.signal;
    if (scenario.streams != Streams::kClosed) {
      run.outcome.out = e2e::readFile(root / "out");
      if (scenario.streams == Streams::kFiles) run.outcome.err = e2e::readFile(root / "err");
    }
    run.outcome.tree = e2e::listTree(folder);
    run.calls = programCalls(e2e::readFile(trace));
    ++runs;
    return run;
  }

  void judge(const Injection& injection, const Run& run) {
    const Scenario& scenario = *injection.scenario;
    Setting setting;
    const auto registration = scenario.folder.find("participants.txt");
    if (registration != scenario.folder.end()) setting.registration = registration->second;
    setting.before = scenario.folder;
    setting.streamsSeen = scenario.streams != Streams::kClosed;
    setting.joined = scenario.streams == Streams::kJoined;
    for (const Failure& failure : injection.failures) {
      setting.signalled |= failure.signal;
      setting.writesFail |= failure.call == "write";
      // A write failed on the way back, or at more than one call, may be the
      // line that would say what happened.
      setting.reportsMayBeLost |=
          failure.call == "write" && (&failure != &injection.failures.front() ||
                                      failure.when.find_first_of("+.") != std::string::npos);
    }
    // A failed close counts for a file that this run emptied, made or
    // wrote through that descriptor, until the name is opened again.
    std::set<std::string> touched;
    for (const TracedCall& call : run.calls) {
      const std::size_t result = call.line.rfind(") = ");
      const bool done = !call.injected && result != std::string::npos &&
                        call.line.compare(result + 4, 2, "-1") != 0;
      if (call.name == "openat" && done) {
        const std::size_t from = call.line.find('<', result);
        const std::string path = call.line.substr(from + 1, call.line.find('>', from) - from - 1);
        const std::string name = fs::path(path).filename().string();
        setting.closeFailed.erase(name);
        touched.erase(name);
        if (call.line.find("O_TRUNC") != std::string::npos ||
            call.line.find("O_EXCL") != std::string::npos) {
          touched.insert(name);
        }
      }
      const std::string name = fs::path(call.path).filename().string();
      if ((call.name == "write" || call.name == "ftruncate") && done) touched.insert(name);
      if (call.name == "close" && call.injected && touched.count(name) != 0) {
        setting.closeFailed.insert(name);
      }
    }
    const std::vector<std::string> broken = brokenPromises(setting, run.outcome);
    if (broken.empty()) return;
    const std::lock_guard<std::mutex> lock(output);
    ++failedRuns;
    for (const std::string& promise : broken) {
      ++findings;
      std::cout << "broken: [" << scenario.name << "] strace -f" << injection.options() << ": "
                << promise << '\n';
    }
  }

  const std::string program;
  const unsigned jobs;
  std::map<const Scenario*, Outcome> baseline;
  std::atomic<int> runs{0};
  std::mutex output;
  int failedRuns = 0;
  bool unrecorded = false;  // a scenario whose calls could not be read
  int findings = 0;
};

}  // namespace
}  // namespace sweep

int main(int argc, char** argv) {
  std::string program;
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.rfind("--program=", 0) == 0) {
      program = fs::absolute(word.substr(10)).string();
    } else if (word.rfind("--jobs=", 0) == 0) {
      jobs = static_cast<unsigned>(std::max(1, std::stoi(word.substr(7))));
    } else {
      program.clear();
      break;
    }
  }
  if (program.empty()) {
    std::cerr << "usage: fault_sweep --program=PATH [--jobs=N]\n";
    return 2;
  }
  if (e2e::runChild({"strace", "-V"}, ".", "/dev/null", "/dev/null").exitStatus != 0) {
    std::cout << "sweep: skipped, needs strace\n";
    return 0;
  }
  return sweep::Sweep(program, jobs).sweepAll();
}
