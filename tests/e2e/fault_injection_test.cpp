// Runs the built program where one chosen call fails or is interrupted
// (strace fails or interrupts exactly that call), where its allocations
// fail one at a time, and with its standard streams closed. Native builds
// only: Wine passes on none of these.
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "expected_tree.h"
#include "program_under_test.h"
#include "support/named_case.h"
#include "support/registration_model.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

class FaultInjection : public testing::Test {
 protected:
  void SetUp() override {
    if (program.targetsWindows()) GTEST_SKIP() << "Wine passes on no injected fault";
  }

  // Has setup run the program under strace with options. LeakSanitizer
  // will not run under a tracer.
  static void underStrace(ChildSetup* setup, std::vector<std::string> options) {
    setup->wrapper = {"strace", "-f", "-o", "/dev/null"};
    setup->wrapper.insert(setup->wrapper.end(), options.begin(), options.end());
    setup->wrapper.emplace_back("--");
    if (kSanitized) setup->environment.emplace_back("ASAN_OPTIONS=detect_leaks=0");
  }

  bool haveStrace() {
    const ChildUsage usage =
        runChild({"strace", "-V"}, scratch.capture(), scratch.capture() / "strace-out",
                 scratch.capture() / "strace-err");
    return usage.exitStatus == 0;
  }

  // Runs the program, with strace's own notes taken out of its standard
  // error.
  RunResult run(const ChildSetup& setup) const {
    RunResult result = program.runIn(scratch.run(), scratch.capture(), setup);
    for (std::size_t at; (at = result.err.find("strace: ")) != std::string::npos;) {
      result.err.erase(at, result.err.find('\n', at) + 1 - at);
    }
    return result;
  }

  // The lines that strace, with options, writes of a run, one a call.
  std::string traceOf(std::vector<std::string> options, std::vector<int> closed = {}) const {
    const fs::path trace = scratch.capture() / "trace";
    ChildSetup setup;
    setup.closedStreams = std::move(closed);
    underStrace(&setup, std::move(options));
    setup.wrapper[3] = trace.string();  // the trace instead of /dev/null
    run(setup);
    return readFile(trace);
  }

  // The index, counting from 1, of the first line of trace that names
  // call and holds marker among the lines that name call; 0 for none.
  static int indexOfCall(const std::string& trace, const std::string& call,
                         const std::string& marker) {
    std::istringstream lines(trace);
    int index = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find(call + "(") == std::string::npos) continue;
      ++index;
      if (line.find(marker) != std::string::npos) return index;
    }
    return 0;
  }

  // The index, counting from 1, of the call that closes name among the
  // close calls of a run.
  int closeIndexOf(const std::string& name) const {
    std::istringstream lines(traceOf({"-y", "-e", "trace=close"}));
    int index = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("close(") == std::string::npos) continue;
      ++index;
      if (line.find("/" + name + ">") != std::string::npos) return index;
    }
    return 0;
  }

  // Has the run fail its allocation at, counting from 1, and when
  // persistent every later one at least as large; the file unreached is
  // made when the run makes fewer.
  static ChildSetup failingAllocation(int at, const fs::path& unreached, bool persistent = false) {
    ChildSetup setup;
    setup.environment = {"LD_PRELOAD=" CONFERENCE_LETTERS_FAIL_ALLOCATION,
                         "FAIL_ALLOCATION=" + std::to_string(at),
                         "FAIL_ALLOCATION_UNREACHED=" + unreached.string()};
    if (persistent) setup.environment.emplace_back("FAIL_ALLOCATION_PERSISTENT=1");
    return setup;
  }

  const ProgramUnderTest& program = ProgramUnderTest::get();
  ScratchFolder scratch;
};

#define REQUIRE_STRACE() \
  if (!haveStrace()) GTEST_SKIP() << "needs strace to inject faults"

const std::string kAnnLee = "A Ann Lee Dr\n";
const std::string kMissing = "Cannot open participants.txt: No such file or directory";

// A user who may not write Ann's letter interrupts the run while the open
// of it fails: that file was never this run's, so it stays.
TEST_F(FaultInjection, InterruptionWhileALetterCannotBeOpenedRemovesNothing) {
  REQUIRE_STRACE();
  writeFile(scratch.run() / "participants.txt", kAnnLee);
  writeFile(scratch.run() / "Ann.Lee.txt", "someone's data");
  fs::permissions(scratch.run() / "Ann.Lee.txt", fs::perms::owner_read | fs::perms::group_read);
  ChildSetup setup;
  runAsOrdinaryUser(scratch.run(), &setup);
  underStrace(&setup, {"-P", "Ann.Lee.txt", "-e", "inject=openat:signal=SIGINT:when=1"});
  const RunResult result = run(setup);
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_EQ(listTree(scratch.run()),
            (std::map<std::string, std::string>{{"Ann.Lee.txt", "someone's data"},
                                                {"participants.txt", kAnnLee}}));
}

// A refused name is never opened, whatever it would name if cut at its NUL
// or followed out of the folder: an interruption while it is reported
// removes none of those files.
TEST_F(FaultInjection, InterruptionWhileARefusedNameIsReportedRemovesNothing) {
  REQUIRE_STRACE();
  using std::string_literals::operator""s;
  const std::string bytes = "A participants.txt\0 x Dr A ../Victim x Dr A Ann Lee Dr\n"s;
  for (const char* when : {"when=1", "when=2"}) {
    SCOPED_TRACE(when);
    writeFile(scratch.run() / "participants.txt", bytes);
    writeFile(scratch.box() / "Victim.x.txt", "kept");
    ChildSetup setup;
    underStrace(&setup, {"-P", (scratch.capture() / "stderr").string(), "-e",
                         std::string("inject=write:signal=SIGTERM:") + when});
    const RunResult result = run(setup);
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_EQ(listTree(scratch.run()),
              (std::map<std::string, std::string>{{"participants.txt", bytes}}));
    EXPECT_EQ(readFile(scratch.box() / "Victim.x.txt"), "kept");
  }
}

// Ann's second write fails; the interruption comes as her letter is
// closed, to be removed: it is removed all the same, not left half written.
TEST_F(FaultInjection, InterruptionWhileAFailedLetterIsClosedLeavesNoHalfLetter) {
  REQUIRE_STRACE();
  writeFile(scratch.run() / "participants.txt", kAnnLee);
  ChildSetup setup;
  underStrace(&setup,
              {"-P", "Ann.Lee.txt", "-P", (scratch.run() / "Ann.Lee.txt").string(), "-e",
               "inject=write:error=ENOSPC:when=2+", "-e", "inject=close:signal=SIGINT:when=1"});
  const RunResult result = run(setup);
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_EQ(listTree(scratch.run()),
            (std::map<std::string, std::string>{{"participants.txt", kAnnLee}}));
}

struct KeptLetterCase : support::NamedCase {
  std::vector<std::string> injections;  // for the calls on Ann's letter
  std::string reason;                   // the failure said for it
  int signal = 0;                       // the signal sent with the failure, or 0
};

class KeptLetters : public FaultInjection, public testing::WithParamInterface<KeptLetterCase> {};

// Ann's letter fails, and so does its removal, or its closing is
// interrupted as it fails: the file stays, part-written, and is said to
// before the run ends; Bob's letter is whole unless the run was ended.
TEST_P(KeptLetters, AreSaidBeforeTheRunGoesOn) {
  REQUIRE_STRACE();
  const std::string bytes = "A Ann Lee Dr\nA Bob Tan Prof\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  ChildSetup setup;
  std::vector<std::string> options = {"-P", "Ann.Lee.txt", "-P",
                                      (scratch.run() / "Ann.Lee.txt").string()};
  for (const std::string& injection : GetParam().injections) {
    options.insert(options.end(), {"-e", injection});
  }
  underStrace(&setup, options);
  const RunResult result = run(setup);
  EXPECT_EQ(result.signal, GetParam().signal);
  EXPECT_EQ(result.exitStatus, GetParam().signal == 0 ? 0 : -1);
  const std::string kept = "Cannot write letter file: Ann.Lee.txt: " + GetParam().reason +
                           "; the file is kept and may be incomplete\n";
  EXPECT_EQ(result.err, kept);
  std::map<std::string, std::string> tree = listTree(scratch.run());
  const std::string whole = expectedTree(bytes, "", program).at("Ann.Lee.txt");
  ASSERT_EQ(tree.count("Ann.Lee.txt"), 1u);
  EXPECT_EQ(whole.rfind(tree["Ann.Lee.txt"], 0), 0u) << tree["Ann.Lee.txt"];
  tree.erase("Ann.Lee.txt");
  std::map<std::string, std::string> expected = expectedTree(bytes, kept, program);
  expected.erase("Ann.Lee.txt");
  if (GetParam().signal != 0) expected.erase("Bob.Tan.txt");
  EXPECT_EQ(tree, expected);
}

// Of the letter: its second write, the status of its descriptor, then that
// of its name, its removal, its closing.
const std::string kSecondWrite = "inject=write:error=";
const std::string kStatusCalls = "inject=fstat,newfstatat,statx:error=";

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptLetters,
    testing::Values(
        KeptLetterCase{"RemovalRefused",
                       {kSecondWrite + "EFBIG:when=2", "inject=unlink,unlinkat:error=EACCES"},
                       "File too large"},
        KeptLetterCase{"RemovalNotPermitted",
                       {kSecondWrite + "ENOSPC:when=2", "inject=unlink,unlinkat:error=EPERM"},
                       "No space left on device"},
        KeptLetterCase{"RemovalFailsOnTheDisk",
                       {kSecondWrite + "ENOSPC:when=2", "inject=unlink,unlinkat:error=EIO"},
                       "No space left on device"},
        KeptLetterCase{"IdentityUnknown",
                       {kSecondWrite + "ENOSPC:when=2", kStatusCalls + "EIO:when=1"},
                       "No space left on device"},
        KeptLetterCase{"NameUnreadable",
                       {kSecondWrite + "ENOSPC:when=2", kStatusCalls + "EIO:when=2"},
                       "No space left on device"},
        KeptLetterCase{
            "RemovalRefusedWhileInterrupted",
            {kSecondWrite + "ENOSPC:signal=SIGINT:when=2", "inject=unlink,unlinkat:error=EACCES"},
            "No space left on device",
            SIGINT},
        KeptLetterCase{"CloseFailsAsInterrupted",
                       {"inject=close:error=EIO:signal=SIGINT:when=1"},
                       "Input/output error",
                       SIGINT},
        KeptLetterCase{"CloseFailsAsTerminated",
                       {"inject=close:error=ENOSPC:signal=SIGTERM:when=1"},
                       "No space left on device",
                       SIGTERM},
        KeptLetterCase{"CloseCutShortAsHungUp",
                       {"inject=close:error=EINTR:signal=SIGHUP:when=1"},
                       "Interrupted system call",
                       SIGHUP},
        KeptLetterCase{"CloseOverQuotaAsInterrupted",
                       {"inject=close:error=EDQUOT:signal=SIGINT:when=1"},
                       "Disk quota exceeded",
                       SIGINT}),
    support::caseName);

// Every read of the registration file, the first of each pass and the
// byte order mark's among them, failing in turn.
TEST_F(FaultInjection, EveryFailedReadOfTheRegistrationIsSaidAndWritesNothing) {
  REQUIRE_STRACE();
  const std::string bytes = "A Ann Lee Dr\nx\nA Bob Tan S 7\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  const std::string trace = traceOf({"-e", "trace=read", "-P", "participants.txt"});
  int reads = 0;
  for (std::size_t at = 0; (at = trace.find("read(", at)) != std::string::npos; ++at) ++reads;
  ASSERT_GE(reads, 2) << "both passes read the file";
  for (const char* letter : {"Ann.Lee.txt", "Bob.Tan.txt"}) fs::remove(scratch.run() / letter);
  for (int when = 1; when <= reads; ++when) {
    SCOPED_TRACE("read " + std::to_string(when) + " of " + std::to_string(reads));
    ChildSetup setup;
    underStrace(&setup, {"-P", "participants.txt", "-e",
                         "inject=read:error=EIO:when=" + std::to_string(when)});
    const RunResult result = run(setup);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "Cannot open participants.txt: Input/output error\n");
    EXPECT_EQ(listTree(scratch.run()),
              (std::map<std::string, std::string>{{"participants.txt", bytes}}));
  }
}

struct SystemFailure : support::NamedCase {
  std::string injection;  // for the calls on participants.txt
  std::string err;
};

class RegistrationFailures : public FaultInjection,
                             public testing::WithParamInterface<SystemFailure> {};

// Each failure is said with the reason of the call that failed, and the
// system running out of memory as memory.
TEST_P(RegistrationFailures, SayTheReasonOfTheCallThatFailed) {
  REQUIRE_STRACE();
  const std::string bytes = "A Ann Lee Dr\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  ChildSetup setup;
  underStrace(&setup, {"-P", "participants.txt", "-e", GetParam().injection});
  const RunResult result = run(setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, GetParam().err);
  EXPECT_EQ(listTree(scratch.run()),
            (std::map<std::string, std::string>{{"participants.txt", bytes}}));
}

const std::string kOutOfMemory = "Not enough memory to read participants.txt\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrationFailures,
    testing::Values(
        SystemFailure{"SeekInputOutput", "inject=lseek:error=EIO:when=1",
                      "Cannot open participants.txt: Input/output error\n"},
        SystemFailure{"SecondPassSeekInputOutput", "inject=lseek:error=EIO:when=3",
                      "Cannot open participants.txt: Input/output error\n"},
        SystemFailure{"OpenOutOfMemory", "inject=openat:error=ENOMEM:when=1", kOutOfMemory},
        SystemFailure{"StatusOutOfMemory", "inject=newfstatat,fstat:error=ENOMEM:when=1",
                      kOutOfMemory},
        SystemFailure{"ReadOutOfMemory", "inject=read:error=ENOMEM:when=1", kOutOfMemory}),
    support::caseName);

struct RetriedCall : support::NamedCase {
  std::string call;
  bool onLetter;  // else on the registration
};

class RetriedCalls : public FaultInjection, public testing::WithParamInterface<RetriedCall> {};

// A call cut short by a signal that asks nothing of the run is made again:
// the letters come out whole and nothing is said.
TEST_P(RetriedCalls, InterruptedWithoutASignalToEndTheRunIsMadeAgain) {
  REQUIRE_STRACE();
  const std::string bytes = "A Ann Lee Dr\nA Bob Tan S 7\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  const std::string inject = "inject=" + GetParam().call + ":error=EINTR:when=1";
  ChildSetup setup;
  if (GetParam().onLetter) {
    underStrace(&setup, {"-P", "Ann.Lee.txt", "-P", (scratch.run() / "Ann.Lee.txt").string(), "-e",
                         inject});
  } else {
    underStrace(&setup, {"-P", "participants.txt", "-e", inject});
  }
  const RunResult result = run(setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(listTree(scratch.run()), expectedTree(bytes, "", program));
}

INSTANTIATE_TEST_SUITE_P(Cases, RetriedCalls,
                         testing::Values(RetriedCall{"RegistrationOpen", "openat", false},
                                         RetriedCall{"RegistrationRead", "read", false},
                                         RetriedCall{"LetterOpen", "openat", true},
                                         RetriedCall{"LetterWrite", "write", true}),
                         support::caseName);

// A letter that could not even be opened is no earlier letter: the next
// one of its name is written without an overwrite notice.
TEST_F(FaultInjection, LetterWhoseOpenFailedIsNoEarlierLetter) {
  REQUIRE_STRACE();
  const std::string bytes = "A Ann Lee Dr\nA Ann Lee S 5\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  ChildSetup setup;
  underStrace(&setup, {"-P", "Ann.Lee.txt", "-e", "inject=openat:error=EACCES:when=1"});
  const RunResult result = run(setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "Cannot write letter file: Ann.Lee.txt: Permission denied\n");
  EXPECT_EQ(listTree(scratch.run()), expectedTree(bytes, "", program));
}

// Only a folder of a file system that cannot hold some characters says so
// of a name holding one: here, on a folder that holds any name, a create
// refused as an immutable or removed folder refuses it keeps the system's
// words.
TEST_F(FaultInjection, NameThisFolderCanHoldKeepsTheSystemsReason) {
  REQUIRE_STRACE();
  const std::string bytes = "A a:b c Dr\nA x?y z Dr\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  const std::pair<const char*, int> failures[] = {
      {"EPERM", EPERM}, {"ENOENT", ENOENT}, {"EINVAL", EINVAL}};
  for (const auto& [name, code] : failures) {
    ChildSetup setup;
    underStrace(&setup, {"-P", "a:b.c.txt", "-P", "x?y.z.txt", "-e",
                         std::string("inject=openat:error=") + name});
    const RunResult result = run(setup);
    const std::string reason = std::generic_category().message(code);
    std::string expected = "Cannot write letter file: a:b.c.txt: ";
    expected += reason;
    expected += "\nCannot write letter file: x?y.z.txt: ";
    expected += reason;
    expected += "\n";
    EXPECT_EQ(result.err, expected) << name;
  }
}

// A FIFO put in the file's place while the run opens it is refused, not
// waited on for ever: the file is judged as opened. The open is held up
// three seconds, and the FIFO put there one second in.
TEST_F(FaultInjection, RegistrationReplacedByAFifoWhileOpenedIsRefused) {
  REQUIRE_STRACE();
  const fs::path registration = scratch.run() / "participants.txt";
  writeFile(registration, kAnnLee);
  ChildSetup setup;
  underStrace(&setup, {"-P", "participants.txt", "-e", "inject=openat:delay_enter=3000000:when=1"});
  setup.timeoutSeconds = 20;
  setup.whileRunning = [&registration](pid_t, int) {
    // Well after the run has started, and well inside the open's delay.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    fs::remove(registration);
    ASSERT_EQ(mkfifo(registration.c_str(), 0644), 0);
  };
  const RunResult result = run(setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "Cannot open participants.txt: not a regular file\n");
}

// The folder's listing failing, before or after it met the look-alike,
// loses the hint and nothing else: which name came first is then unknown.
TEST_F(FaultInjection, FailedListingLosesOnlyTheLookAlike) {
  REQUIRE_STRACE();
  writeFile(scratch.run() / "participants.txt.txt", kAnnLee);
  const std::string in = " (in " + program.folderAsShown(scratch.run());
  ChildSetup full;
  EXPECT_EQ(run(full).err, kMissing + in + ", which holds participants.txt.txt)\n");
  // The first read of the folder's entries, then the one that finds no more.
  for (const char* when : {"1", "2"}) {
    SCOPED_TRACE(std::string("read of the entries ") + when);
    ChildSetup setup;
    underStrace(&setup, {"-e", std::string("inject=getdents64:error=EIO:when=") + when});
    const RunResult result = run(setup);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, kMissing + in + ")\n");
    EXPECT_EQ(listTree(scratch.run()),
              (std::map<std::string, std::string>{{"participants.txt.txt", kAnnLee}}));
  }
}

// A folder whose path the system cannot give (removed meanwhile) loses the
// folder from the line, and nothing else.
TEST_F(FaultInjection, FolderWithoutAPathLosesOnlyTheFolder) {
  REQUIRE_STRACE();
  writeFile(scratch.run() / "participants.txt.txt", kAnnLee);
  ChildSetup setup;
  underStrace(&setup, {"-e", "inject=getcwd:error=ENOENT"});
  const RunResult result = run(setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, kMissing + " (the folder holds participants.txt.txt)\n");
  EXPECT_EQ(listTree(scratch.run()),
            (std::map<std::string, std::string>{{"participants.txt.txt", kAnnLee}}));
}

// A letter whose close fails may be incomplete, or the name may by then be
// another program's file: it is kept and said to be.
TEST_F(FaultInjection, LetterWhoseCloseFailedIsKeptAndSaid) {
  REQUIRE_STRACE();
  const std::string bytes = "A Ann Lee Dr\nA Bob Tan S 7\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  const int index = closeIndexOf("Ann.Lee.txt");
  ASSERT_GT(index, 0) << "no close of the letter";
  fs::remove(scratch.run() / "Ann.Lee.txt");
  fs::remove(scratch.run() / "Bob.Tan.txt");
  ChildSetup setup;
  underStrace(&setup, {"-e", "inject=close:error=EIO:when=" + std::to_string(index)});
  const RunResult result = run(setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err,
            "Cannot write letter file: Ann.Lee.txt: Input/output error; the file is kept and may "
            "be incomplete\n");
  EXPECT_EQ(listTree(scratch.run()), expectedTree(bytes, "", program));
}

// The user's interruption cuts the open of a letter short: it is not made
// again, so the earlier letter under the name stays as it was.
TEST_F(FaultInjection, InterruptedOpenIsNotMadeAgain) {
  REQUIRE_STRACE();
  writeFile(scratch.run() / "participants.txt", kAnnLee);
  writeFile(scratch.run() / "Ann.Lee.txt", "an earlier letter");
  ChildSetup setup;
  underStrace(&setup,
              {"-P", "Ann.Lee.txt", "-e", "inject=openat:error=EINTR:signal=SIGINT:when=1"});
  const RunResult result = run(setup);
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_EQ(readFile(scratch.run() / "Ann.Lee.txt"), "an earlier letter");
}

// Interruptions that the caller ignores (nohup, a background job) are no
// interruption of the run.
TEST_F(FaultInjection, IgnoredInterruptionsLeaveTheRunWhole) {
  REQUIRE_STRACE();
  const std::string bytes = "A Ann Lee Dr\nA Bob Tan S 7\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  for (const char* signal : {"SIGINT", "SIGHUP"}) {
    SCOPED_TRACE(signal);
    ChildSetup setup;
    underStrace(&setup, {"-P", "Ann.Lee.txt", "-e",
                         std::string("inject=write:signal=") + signal + ":when=1"});
    setup.wrapper.insert(setup.wrapper.begin(),
                         {"sh", "-c", "trap '' INT HUP && exec \"$@\"", "sh"});
    const RunResult result = run(setup);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(listTree(scratch.run()), expectedTree(bytes, "", program));
  }
}

// A long line cut short on standard error, its end lost too: the next line
// still starts a line of its own.
TEST_F(FaultInjection, LineCutShortIsEndedBeforeTheNextLine) {
  REQUIRE_STRACE();
  const std::string longName(600, 'a');
  writeFile(scratch.run() / "participants.txt", "A " + longName + "/b c Dr\nA x/y z Dr\n");
  ChildSetup setup;
  // The long line's second piece and the end after it.
  underStrace(&setup, {"-P", (scratch.capture() / "stderr").string(), "-e",
                       "inject=write:error=EAGAIN:when=2..3"});
  const RunResult result = run(setup);
  const std::string firstPiece = "Cannot write letter file: " + longName.substr(0, 486);
  EXPECT_EQ(result.err.rfind(firstPiece + "\nCannot write letter file: x/y.z.txt: ", 0), 0u)
      << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << result.err;
}

// One line that cannot be written is lost; the lines after it still go out.
TEST_F(FaultInjection, FailedLineLosesThatLineOnly) {
  REQUIRE_STRACE();
  writeFile(scratch.run() / "participants.txt", "x\ny\nz\nA a/b c Dr A c/d e Dr\n");
  ChildSetup onErrors;
  underStrace(&onErrors, {"-P", (scratch.capture() / "stderr").string(), "-e",
                          "inject=write:error=EAGAIN:when=1"});
  const RunResult errorsLost = run(onErrors);
  EXPECT_EQ(errorsLost.out, "Error line #: 1\nError line #: 2\nError line #: 3\n");
  EXPECT_EQ(errorsLost.err.find("a/b"), std::string::npos) << errorsLost.err;
  EXPECT_EQ(errorsLost.err.rfind("Cannot write letter file: c/d.e.txt", 0), 0u) << errorsLost.err;

  ChildSetup onMessages;
  underStrace(&onMessages, {"-P", (scratch.capture() / "stdout").string(), "-e",
                            "inject=write:error=EAGAIN:when=1"});
  const RunResult messagesLost = run(onMessages);
  EXPECT_EQ(messagesLost.out, "Error line #: 2\nError line #: 3\n");
  EXPECT_EQ(
      messagesLost.err.rfind("Cannot write to standard output\nCannot write letter file: a/b", 0),
      0u)
      << messagesLost.err;
}

// Standard output and standard error both full for a while: the notice of
// the lost messages is owed until standard error takes a line again.
TEST_F(FaultInjection, NoticeOfLostMessagesWaitsForRoom) {
  REQUIRE_STRACE();
  writeFile(scratch.run() / "participants.txt", "x\ny\nA a/b c Dr\n");
  ChildSetup setup;
  // Both messages and both tries of the notice.
  underStrace(&setup, {"-P", (scratch.capture() / "stdout").string(), "-P",
                       (scratch.capture() / "stderr").string(), "-e",
                       "inject=write:error=ENOSPC:when=1..4"});
  const RunResult result = run(setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(
      result.err.rfind("Cannot write to standard output\nCannot write letter file: a/b.c.txt: ", 0),
      0u)
      << result.err;
}

// The notice owed is tried once more when the user's interruption ends the
// run, which no destructor sees.
TEST_F(FaultInjection, NoticeOfLostMessagesIsTriedBeforeAnInterruptionEndsTheRun) {
  REQUIRE_STRACE();
  writeFile(scratch.run() / "participants.txt", "x\nA Ann Lee Dr\n");
  ChildSetup setup;
  // The message and the notice's first try fail; the first letter's open
  // brings the interruption.
  underStrace(&setup,
              {"-P", (scratch.capture() / "stdout").string(), "-P",
               (scratch.capture() / "stderr").string(), "-P", "Ann.Lee.txt", "-e",
               "inject=write:error=ENOSPC:when=1..2", "-e", "inject=openat:signal=SIGINT:when=1"});
  const RunResult result = run(setup);
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Cannot write to standard output\n");
}

// A failed letter is forgotten, so a later letter of the same name is no
// overwrite of it.
TEST_F(FaultInjection, FailedLetterIsNoEarlierLetter) {
  const std::string bytes = "A Ann Lee " + std::string(300, 'T') + " A Ann Lee S 5\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  ChildSetup setup;
  const std::string student =
      model::letters(model::read("A Ann Lee S 5"), false).files.at("Ann.Lee.txt");
  setup.fileSizeLimit = static_cast<long>(student.size());
  const RunResult result = run(setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err.find("overwrites"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.rfind("Cannot write letter file: Ann.Lee.txt", 0), 0u) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_EQ(listTree(scratch.run()), (std::map<std::string, std::string>{
                                         {"Ann.Lee.txt", student}, {"participants.txt", bytes}}));
}

// A failed letter that replaced an earlier one's file is removed, and that
// file with it: the next letter of the name makes the file anew and
// replaces nothing of this run's.
TEST_F(FaultInjection, LetterAfterAFailedReplacementReplacesNothing) {
  const std::string bytes = "A Ann Lee Dr A Ann Lee " + std::string(300, 'T') + " A Ann Lee S 5\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  const std::string academic =
      model::letters(model::read("A Ann Lee Dr"), false).files.at("Ann.Lee.txt");
  const std::string student =
      model::letters(model::read("A Ann Lee S 5"), false).files.at("Ann.Lee.txt");
  ChildSetup setup;
  setup.fileSizeLimit = static_cast<long>(std::max(academic.size(), student.size()));
  const RunResult result = run(setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err,
            "Letter file overwrites an earlier participant's letter: Ann.Lee.txt\n"
            "Cannot write letter file: Ann.Lee.txt: File too large\n");
  EXPECT_EQ(listTree(scratch.run()), (std::map<std::string, std::string>{
                                         {"Ann.Lee.txt", student}, {"participants.txt", bytes}}));
}

// Each allocation of a small run fails in turn: every run ends with the
// usual letters, or with the memory message and no letter, or with one
// letter reported and the others whole; never a crash, never "Cannot open".
TEST_F(FaultInjection, EveryFailedAllocationEndsInAWholeResult) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers allocate for themselves";
  const std::string bytes =
      "A Ann Lee Dr\nx\nA Bartholomew-Longname Tan-Longsurname S 7\nA Cy Do Prof\nS\nA Dan Wu S "
      "12\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  const std::map<std::string, std::string> whole = expectedTree(bytes, "", program);
  const std::string messages = model::messages(model::read(bytes));
  const fs::path unreached = scratch.capture() / "unreached";
  int runs = 0;
  for (int at = 1; !fs::exists(unreached) && at < 5000; ++at, ++runs) {
    SCOPED_TRACE("allocation " + std::to_string(at));
    for (const auto& [name, text] : whole) {
      if (name != "participants.txt") fs::remove(scratch.run() / name);
    }
    const ChildSetup setup = failingAllocation(at, unreached);
    const RunResult result = run(setup);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::map<std::string, std::string> tree = listTree(scratch.run());
    if (result.err.empty()) {
      EXPECT_EQ(result.out, messages);
      EXPECT_EQ(tree, whole);
    } else if (result.err == "Not enough memory to read participants.txt\n") {
      EXPECT_EQ(messages.rfind(result.out, 0), 0u) << result.out;
      EXPECT_EQ(tree, (std::map<std::string, std::string>{{"participants.txt", bytes}}));
    } else {
      EXPECT_EQ(result.err.rfind("Cannot write letter file: ", 0), 0u) << result.err;
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      EXPECT_EQ(result.out, messages);
      EXPECT_EQ(tree, expectedTree(bytes, result.err, program));
      EXPECT_EQ(tree.size() + 1, whole.size()) << result.err;
    }
  }
  EXPECT_TRUE(fs::exists(unreached)) << "the run allocates more than " << runs << " times";
  EXPECT_GT(runs, 10) << "the preloaded allocator failed nothing";
}

// From each allocation on, every one at least as large fails, as when
// memory has run short for good: every letter is whole, or named on
// standard error, even where its name is too long to copy without memory.
TEST_F(FaultInjection, LetterLostForWantOfMemoryIsAlwaysSaid) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers allocate for themselves";
  const std::string bytes =
      "A Bartholomew-Alexander-James Montgomery-Fitzwilliam Dr\nA Cy Do Prof\nA "
      "Maximiliana-Konstantina Wu S 12\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  const std::map<std::string, std::string> whole = expectedTree(bytes, "", program);
  const fs::path unreached = scratch.capture() / "unreached";
  int lost = 0;
  for (int at = 1; !fs::exists(unreached) && at < 5000; ++at) {
    SCOPED_TRACE("allocation " + std::to_string(at) + " and every one as large after it");
    for (const auto& [name, text] : whole) {
      if (name != "participants.txt") fs::remove(scratch.run() / name);
    }
    const ChildSetup setup = failingAllocation(at, unreached, true);
    const RunResult result = run(setup);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::map<std::string, std::string> tree = listTree(scratch.run());
    if (result.err == "Not enough memory to read participants.txt\n") {
      EXPECT_EQ(tree, (std::map<std::string, std::string>{{"participants.txt", bytes}}));
      continue;
    }
    // Each letter not in the folder is named, with or without its reason.
    EXPECT_EQ(tree, expectedTree(bytes, result.err, program)) << result.err;
    std::istringstream lines(result.err);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(line.rfind("Cannot write letter file: ", 0), 0u) << line;
      EXPECT_EQ(whole.count(line.substr(26, line.find(".txt") + 4 - 26)), 1u) << line;
      ++lost;
    }
  }
  EXPECT_TRUE(fs::exists(unreached));
  EXPECT_GT(lost, 0) << "no failure met the letter pass";
}

// Each allocation of a run that misses its file, asks for the folder's path
// and lists the folder fails in turn: the line loses at most its reason, its
// folder or its hint, never anything else, and the run that fails none
// names both.
TEST_F(FaultInjection, FailedAllocationLosesOnlyPartsOfTheMissingFileLine) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers allocate for themselves";
  const std::map<std::string, std::string> files = {{"Ann.Lee.txt", "a letter"},
                                                    {"participants.txt.old.bak", kAnnLee},
                                                    {"participants.txt.txt", kAnnLee},
                                                    {"Participants.txt.bak", kAnnLee}};
  for (const auto& [name, bytes] : files) writeFile(scratch.run() / name, bytes);
  const std::string in = " (in " + program.folderAsShown(scratch.run());
  const std::string full = in + ", which holds Participants.txt.bak)";
  const std::string hint = " (the folder holds Participants.txt.bak)";
  std::set<std::string> lines;
  for (const std::string& start : {kMissing, std::string("Cannot open participants.txt")}) {
    for (const std::string& end : {full, in + ")", hint, std::string()}) {
      lines.insert(start + end + "\n");
    }
  }
  const fs::path unreached = scratch.capture() / "unreached";
  std::string last;
  bool hintLost = false;
  bool folderLost = false;
  for (int at = 1; !fs::exists(unreached) && at < 5000; ++at) {
    SCOPED_TRACE("allocation " + std::to_string(at));
    const ChildSetup setup = failingAllocation(at, unreached);
    const RunResult result = run(setup);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(lines.count(result.err), 1u) << result.err;
    EXPECT_EQ(listTree(scratch.run()), files);
    hintLost = hintLost || result.err.find("Participants.txt.bak") == std::string::npos;
    folderLost = folderLost || result.err.find(in) == std::string::npos;
    last = result.err;
  }
  EXPECT_TRUE(fs::exists(unreached));
  EXPECT_EQ(last, kMissing + full + "\n");
  EXPECT_TRUE(hintLost) << "no failed allocation met the listing";
  EXPECT_TRUE(folderLost) << "no failed allocation met the folder's path";
}

// Running out of memory for the record of written letters fails that
// letter, never a later notice: whatever allocation fails, the second letter
// of one name is said to overwrite the first, unless a letter failed.
// A name longer than the room kept for the names takes an allocation of
// its own when it is recorded.
TEST_F(FaultInjection, FailedAllocationHidesNoOverwrite) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers allocate for themselves";
  for (const std::string names :
       {"Ann Lee", "Bartholomew-Alexander-James Montgomery-Fitzwilliam"}) {
    SCOPED_TRACE(names);
    std::string bytes = "A " + names;
    bytes.append(" Dr\nA ").append(names).append(" S 5\n");
    const std::string letter =
        names.substr(0, names.find(' ')) + "." + names.substr(names.find(' ') + 1) + ".txt";
    writeFile(scratch.run() / "participants.txt", bytes);
    const std::string notice =
        "Letter file overwrites an earlier participant's letter: " + letter + "\n";
    const fs::path unreached = scratch.capture() / "unreached";
    fs::remove(unreached);
    for (int at = 1; !fs::exists(unreached) && at < 5000; ++at) {
      SCOPED_TRACE("allocation " + std::to_string(at));
      fs::remove(scratch.run() / letter);
      const ChildSetup setup = failingAllocation(at, unreached);
      const RunResult result = run(setup);
      ASSERT_EQ(result.exitStatus, 0) << result.err;
      if (result.err.find("Cannot write letter file: " + letter + ": ") != std::string::npos ||
          result.err == "Not enough memory to read participants.txt\n") {
        continue;
      }
      EXPECT_EQ(result.err, notice);
    }
    EXPECT_TRUE(fs::exists(unreached));
  }
}

struct ClosedCase : support::NamedCase {
  std::vector<int> closed;
};

class ClosedStreams : public FaultInjection, public testing::WithParamInterface<ClosedCase> {};

// With standard streams closed, the registration file and the letters
// must not take their descriptors, or a message would land in a letter.
TEST_P(ClosedStreams, NeverLetAMessageIntoALetter) {
  const std::string bytes = "x\nA Ann Lee Dr\nA a/b c Dr\nA Ann Lee S 5\nA Bob Tan S 7\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  ChildSetup setup;
  setup.closedStreams = GetParam().closed;
  const RunResult result = run(setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(listTree(scratch.run()), expectedTree(bytes, "", program));
}

// Nothing stands in for the closed streams where no file can be opened;
// the descriptors are kept all the same.
TEST_F(FaultInjection, ClosedStreamsTakeNoLetterWhereNothingCanBeOpened) {
  REQUIRE_STRACE();
  const std::string bytes = "x\nA Ann Lee Dr\nA a/b c Dr\nA Ann Lee S 5\nA Bob Tan S 7\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  ChildSetup setup;
  setup.closedStreams = {1, 2};
  underStrace(&setup, {"-P", "/dev/null", "-P", "/", "-e", "inject=openat:error=ENFILE"});
  const RunResult result = run(setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(listTree(scratch.run()), expectedTree(bytes, "", program));
}

// Standard input and output closed, standard error open: the lost lines
// are said there, and a stand-in for output that took them without end
// would hold the run up once it was full.
TEST_F(FaultInjection, ClosedOutputIsSaidOnStandardError) {
  for (const int badLines : {1, 5000}) {
    SCOPED_TRACE(std::to_string(badLines) + " bad lines");
    std::string bytes;
    for (int i = 0; i < badLines; ++i) bytes += "x\n";
    bytes += kAnnLee;
    writeFile(scratch.run() / "participants.txt", bytes);
    ChildSetup setup;
    setup.closedStreams = {0, 1};
    setup.timeoutSeconds = 60;
    const RunResult result = run(setup);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "Cannot write to standard output\n");
    EXPECT_EQ(listTree(scratch.run()), expectedTree(bytes, "", program));
  }
}

// Neither stand-in can be made for the closed streams, no pipe and no
// /dev/null: their descriptors stay free, and still no file of the run
// takes one, or the overwrite notice would open Ann's letter.
TEST_P(ClosedStreams, TakeNoLetterWhenNeitherStandInCanBeMade) {
  REQUIRE_STRACE();
  const std::string bytes = "x\nA Ann Lee Dr\nA Ann Lee S 5\nA Bob Tan S 7\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  const std::vector<int>& closed = GetParam().closed;
  // Only the stand-ins' pipes, the run's first: the sanitizers make pipes
  // of their own later, and end the run when they cannot.
  const std::string noPipe = "inject=pipe2:error=ENFILE:when=1.." + std::to_string(closed.size());
  // The index of the first stand-in's open among the run's opens.
  const int index = indexOfCall(traceOf({"-e", "trace=openat,pipe2", "-e", noPipe}, closed),
                                "openat", "\"/dev/null\"");
  ASSERT_GT(index, 0) << "no open of /dev/null";
  ChildSetup setup;
  setup.closedStreams = closed;
  const std::string last = std::to_string(index + static_cast<int>(closed.size()) - 1);
  underStrace(&setup, {"-e", noPipe, "-e",
                       "inject=openat:error=ENFILE:when=" + std::to_string(index) + ".." + last});
  const RunResult result = run(setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(listTree(scratch.run()), expectedTree(bytes, "", program));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedStreams,
                         testing::Values(ClosedCase{"InputAndErrors", {0, 2}},
                                         ClosedCase{"OutputAndErrors", {1, 2}},
                                         ClosedCase{"All", {0, 1, 2}}),
                         support::caseName);

struct UnmovableCase : support::NamedCase {
  const char* before;  // the old letter under Ann's name, or none
};

class UnmovableLetter : public FaultInjection, public testing::WithParamInterface<UnmovableCase> {};

// Standard input closed, neither stand-in for it made (no pipe, no
// /dev/null), and the move of Ann's letter off descriptor 0 failed: the
// letter is said to fail, and a file that its exclusive create made is
// removed again, while an old letter, which the open did not make, stays
// as it was. Bob's letter, on the same descriptor, is moved and written.
TEST_P(UnmovableLetter, IsRemovedOnlyWhenItsOpenMadeIt) {
  REQUIRE_STRACE();
  const std::string bytes = "A Ann Lee Dr\nA Bob Tan S 7\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  const char* before = GetParam().before;
  const auto layOut = [&] {
    for (const char* letter : {"Ann.Lee.txt", "Bob.Tan.txt"}) fs::remove(scratch.run() / letter);
    if (before != nullptr) writeFile(scratch.run() / "Ann.Lee.txt", before);
  };
  const std::vector<int> closed = {0};
  // The stand-in's pipe is the run's first: the sanitizers make pipes of
  // their own later.
  const std::string noPipe = "inject=pipe2:error=ENFILE:when=1";
  layOut();
  const int nullOpen = indexOfCall(traceOf({"-e", "trace=openat,pipe2", "-e", noPipe}, closed),
                                   "openat", "\"/dev/null\"");
  ASSERT_GT(nullOpen, 0) << "no open of /dev/null";
  const std::string noNull = "inject=openat:error=ENFILE:when=" + std::to_string(nullOpen);
  layOut();
  const int move = indexOfCall(
      traceOf({"-y", "-e", "trace=fcntl,openat,pipe2", "-e", noPipe, "-e", noNull}, closed),
      "fcntl", "Ann.Lee.txt>, F_DUPFD_CLOEXEC");
  ASSERT_GT(move, 0) << "Ann's letter was not moved off descriptor 0";
  layOut();
  ChildSetup setup;
  setup.closedStreams = closed;
  underStrace(&setup, {"-e", noPipe, "-e", noNull, "-e",
                       "inject=fcntl:error=EMFILE:when=" + std::to_string(move)});
  const RunResult result = run(setup);
  EXPECT_EQ(result.exitStatus, 0);
  const std::string err = "Cannot write letter file: Ann.Lee.txt: Too many open files\n";
  EXPECT_EQ(result.err, err);
  std::map<std::string, std::string> expected = expectedTree(bytes, err, program);
  if (before != nullptr) expected["Ann.Lee.txt"] = before;
  EXPECT_EQ(listTree(scratch.run()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnmovableLetter,
                         testing::Values(UnmovableCase{"MadeByTheOpen", nullptr},
                                         UnmovableCase{"OldLetter", "old\n"}),
                         support::caseName);

struct LetterOpenCase : support::NamedCase {
  bool fifo;              // a FIFO stands under Ann's name, else an old letter or nothing
  const char* before;     // the old letter, or none
  std::string injection;  // for the calls on Ann's letter
  std::string err;
};

class LetterOpens : public FaultInjection, public testing::WithParamInterface<LetterOpenCase> {};

// The opens of a letter's name, each with one of its calls failed: what
// stood there is judged as the failure leaves it, and the run goes on.
TEST_P(LetterOpens, JudgeWhatTheNameHoldsAsTheFailureLeavesIt) {
  REQUIRE_STRACE();
  const LetterOpenCase& c = GetParam();
  const std::string bytes = "A Ann Lee Dr\nA Bob Tan S 7\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  const fs::path ann = scratch.run() / "Ann.Lee.txt";
  if (c.fifo) {
    ASSERT_EQ(mkfifo(ann.c_str(), 0644), 0);
  }
  if (c.before != nullptr) writeFile(ann, c.before);
  ChildSetup setup;
  underStrace(&setup, {"-P", "Ann.Lee.txt", "-P", ann.string(), "-e", c.injection});
  setup.timeoutSeconds = 20;  // a run that waits on the FIFO never ends
  const RunResult result = run(setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, c.err);
  std::map<std::string, std::string> expected = expectedTree(bytes, c.err, program);
  if (c.fifo) expected["Ann.Lee.txt"] = "<other>";
  EXPECT_EQ(listTree(scratch.run()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LetterOpens,
    testing::Values(
        // The emptying of an old letter, cut short by a signal, is made again.
        LetterOpenCase{"OldLetterEmptiedAfterAnInterruption", false, "old\n",
                       "inject=ftruncate:error=EINTR:when=1", ""},
        // Where the exclusive create finds a file that is gone by the next
        // open, that open makes the letter.
        LetterOpenCase{"NameFreedAfterTheExclusiveCreate", false, nullptr,
                       "inject=openat:error=EEXIST:when=1", ""},
        // As under a lease: only a regular file is waited for.
        LetterOpenCase{"FifoThatSeemsLeased", true, nullptr, "inject=openat:error=EAGAIN:when=2",
                       "Cannot write letter file: Ann.Lee.txt: not a regular file\n"}),
    support::caseName);

}  // namespace
}  // namespace e2e
