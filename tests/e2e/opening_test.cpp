// Runs the built program where what it opens is not simply there: a file
// that another process holds a kernel lease on, and a registration file that
// is a symbolic link someone else may have planted. Linux only: Wine takes
// no lease, and on Windows making a link needs privileges.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <ctime>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "expected_tree.h"
#include "program_under_test.h"
#include "support/named_case.h"
#include "support/read_file.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

// A helper process that holds a kernel lease on a file, as a file server's
// oplock does, until an open by another process breaks it: then it lets go,
// as a server does once the client has given the file back. Says whether a
// break came.
class LeaseHolder {
 public:
  LeaseHolder(const LeaseHolder&) = delete;
  LeaseHolder& operator=(const LeaseHolder&) = delete;

  // Takes a lease of type (F_RDLCK or F_WRLCK) on path; returns an empty
  // string once it is held, else why not. When the lease is broken, the
  // helper calls beforeGivingBack, if given, before it lets go.
  std::string hold(const fs::path& path, int type,
                   const std::function<void()>& beforeGivingBack = {}) {
    int ends[2];
    if (pipe(ends) != 0) return std::strerror(errno);
    // The break's signal waits for sigtimedwait().
    sigset_t breakSignal;
    sigemptyset(&breakSignal);
    sigaddset(&breakSignal, SIGIO);
    sigset_t before;
    sigprocmask(SIG_BLOCK, &breakSignal, &before);
    child = fork();
    if (child == 0) {
      close(ends[0]);
      const int file = open(path.c_str(), type == F_RDLCK ? O_RDONLY : O_RDWR);
      if (file < 0 || fcntl(file, F_SETLEASE, type) != 0) {
        const char failed = static_cast<char>(errno);
        (void)!write(ends[1], &failed, 1);
        _exit(1);
      }
      const char held = 0;
      (void)!write(ends[1], &held, 1);
      // The kernel breaks an unanswered lease after lease-break-time anyway.
      const timespec patience{60, 0};
      const bool broken = sigtimedwait(&breakSignal, nullptr, &patience) == SIGIO;
      if (broken && beforeGivingBack) beforeGivingBack();
      fcntl(file, F_SETLEASE, F_UNLCK);
      _exit(broken ? 0 : 3);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    close(ends[1]);
    char answer = 1;
    const bool said = read(ends[0], &answer, 1) == 1;
    close(ends[0]);
    if (child < 0) return "cannot fork";
    if (!said) return "the helper ended";
    return answer == 0 ? "" : std::strerror(answer);
  }

  LeaseHolder() = default;
  ~LeaseHolder() {
    if (child > 0 && !waited) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }

  // Waits for the helper; whether an open broke its lease.
  bool wasBroken() {
    int status = 0;
    waited = waitpid(child, &status, 0) == child;
    return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t child = -1;
  bool waited = false;
};

// What the holder of a lease does with the file once the lease is broken,
// before it gives the lease back.
enum class OnBreak { kKeepsIt, kMovesItToTheTrash, kRemovesIt };

struct LeaseCase : support::NamedCase {
  const char* leased;  // the file the helper holds a lease on
  int type;
  OnBreak onBreak = OnBreak::kKeepsIt;
};

// The program, and a folder for each test.
class Opening : public testing::Test {
 protected:
  const ProgramUnderTest& program = ProgramUnderTest::get();
  ScratchFolder scratch;
};

class Leases : public Opening, public testing::WithParamInterface<LeaseCase> {};

// A leased file is waited for, as any program opening it would wait, not
// refused at once: both letters are written, and nothing said. Where the
// holder moves an old letter to the trash (as a file manager's delete
// does) or removes it during the wait, the letter is still written under
// its name, and the moved file left as it was.
TEST_P(Leases, LeasedFileIsWaitedForAsAnyOpenWaits) {
  if (program.targetsWindows()) GTEST_SKIP() << "Wine takes no kernel lease";
  const std::string bytes = "A Ann Lee Dr\nA Bob Tan S 7\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  writeFile(scratch.run() / "Ann.Lee.txt", "an old letter");
  const fs::path leased = scratch.run() / GetParam().leased;
  const fs::path trash = scratch.box() / "Trash";
  fs::create_directory(trash);
  const OnBreak onBreak = GetParam().onBreak;
  LeaseHolder holder;
  const std::string refused = holder.hold(leased, GetParam().type, [&] {
    if (onBreak == OnBreak::kMovesItToTheTrash) {
      (void)!std::rename(leased.c_str(), (trash / leased.filename()).c_str());
    } else if (onBreak == OnBreak::kRemovesIt) {
      (void)!unlink(leased.c_str());
    }
  });
  if (!refused.empty()) GTEST_SKIP() << "cannot take a lease here: " << refused;
  const RunResult result = program.runIn(scratch.run(), scratch.capture());
  EXPECT_TRUE(holder.wasBroken()) << "the run never opened the leased file";
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(listTree(scratch.run()), expectedTree(bytes, "", program));
  std::map<std::string, std::string> trashed;
  if (onBreak == OnBreak::kMovesItToTheTrash) trashed[GetParam().leased] = "an old letter";
  EXPECT_EQ(listTree(trash), trashed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Leases,
    testing::Values(LeaseCase{"RegistrationUnderAWriteLease", "participants.txt", F_WRLCK},
                    LeaseCase{"OldLetterUnderAReadLease", "Ann.Lee.txt", F_RDLCK},
                    LeaseCase{"OldLetterMovedToTheTrashDuringTheWait", "Ann.Lee.txt", F_RDLCK,
                              OnBreak::kMovesItToTheTrash},
                    LeaseCase{"OldLetterRemovedDuringTheWait", "Ann.Lee.txt", F_RDLCK,
                              OnBreak::kRemovesIt}),
    support::caseName);

struct FakeProcCase : support::NamedCase {
  const char* mountedOver;  // where a tmpfs goes, $$ being the program's process
  const char* entries;      // where the program's descriptors then seem to be
  bool fifo;                // the entries lead to a FIFO, else to a file
};

class FakeProc : public Opening, public testing::WithParamInterface<FakeProcCase> {};

// Where /proc, or its folder of descriptors, is no proc file system (a
// chroot's plain folder; here a tmpfs over it in a mount namespace of the
// run's own), its entries may lead anywhere: the reopen after a lease's
// wait takes none of them and fails as it does without /proc, leaving the
// file outside the folder alone and never waiting on a FIFO there.
TEST_P(FakeProc, TakesNoFileForTheOneWaitedFor) {
  const FakeProcCase& c = GetParam();
  if (program.targetsWindows()) GTEST_SKIP() << "Wine takes no kernel lease";
  if (geteuid() != 0) GTEST_SKIP() << "making a mount namespace needs root";
  if (kSanitized && std::string(c.mountedOver) == "/proc") {
    GTEST_SKIP() << "the sanitizers read /proc as the program starts";
  }
  if (runChild({"unshare", "-m", "true"}, scratch.capture(), scratch.capture() / "unshare-out",
               scratch.capture() / "unshare-err")
          .exitStatus != 0) {
    GTEST_SKIP() << "no mount namespace can be made here (unshare -m failed)";
  }
  const std::string bytes = "A Ann Lee Dr\nA Bob Tan S 7\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  writeFile(scratch.run() / "Ann.Lee.txt", "an old letter");
  const fs::path outside = scratch.box() / "outside";
  if (c.fifo) {
    ASSERT_EQ(mkfifo(outside.c_str(), 0666), 0);
  } else {
    writeFile(outside, "kept\n");
  }
  LeaseHolder holder;
  const std::string refused = holder.hold(scratch.run() / "Ann.Lee.txt", F_RDLCK);
  if (!refused.empty()) GTEST_SKIP() << "cannot take a lease here: " << refused;
  ChildSetup setup;
  setup.wrapper = {"unshare",
                   "-m",
                   "sh",
                   "-c",
                   std::string("mount -t tmpfs tmpfs ") + c.mountedOver + " && mkdir -p " +
                       c.entries + " && n=0 && while [ $n -lt 64 ]; do ln -s \"$0\" " + c.entries +
                       "/$n || exit 1; n=$((n+1)); done && exec \"$@\"",
                   outside.string()};
  setup.timeoutSeconds = 30;  // a run that waits on the FIFO never ends
  const RunResult result = program.runIn(scratch.run(), scratch.capture(), setup);
  EXPECT_TRUE(holder.wasBroken()) << "the run never opened the leased file";
  EXPECT_EQ(result.exitStatus, 0);
  const std::string err =
      "Cannot write letter file: Ann.Lee.txt: Resource temporarily unavailable\n";
  EXPECT_EQ(result.err, err);
  std::map<std::string, std::string> expected = expectedTree(bytes, err, program);
  expected["Ann.Lee.txt"] = "an old letter";
  EXPECT_EQ(listTree(scratch.run()), expected);
  if (!c.fifo) {
    EXPECT_EQ(readFile(outside), "kept\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FakeProc,
    testing::Values(FakeProcCase{"PlainFolderForProc", "/proc", "/proc/self/fd", false},
                    FakeProcCase{"PlainFolderForProcWithAFifo", "/proc", "/proc/self/fd", true},
                    FakeProcCase{"PlainFolderForTheDescriptors", "/proc/$$/fd", "/proc/$$/fd",
                                 false}),
    support::caseName);

struct LinkCase : support::NamedCase {
  bool linkOfAnother;    // the link handed to another user
  bool folderOfAnother;  // the folder handed to that user too
  bool read;             // whether the run reads what the link leads to
};

class RegistrationLink : public testing::TestWithParam<LinkCase> {
 protected:
  const ProgramUnderTest& program = ProgramUnderTest::get();
  ScratchFolder scratch;
};

// A participants.txt link is followed only where a shared folder's
// protected_symlinks rule would follow it: the link is the user's own or
// the folder owner's. A link planted by anyone else would let them read the
// user's private file into letters that others can read.
TEST_P(RegistrationLink, IsFollowedOnlyWhenTheUserOrTheFolderOwnerMadeIt) {
  if (program.targetsWindows()) GTEST_SKIP() << "only letters are judged on Windows";
  const LinkCase& c = GetParam();
  if ((c.linkOfAnother || c.folderOfAnother) && geteuid() != 0) {
    GTEST_SKIP() << "handing a link to another user needs root";
  }
  constexpr uid_t kNobody = 65534;
  const std::string secret = "A bank login hunter2\n";
  fs::create_directory(scratch.run() / "private");
  writeFile(scratch.run() / "private/notes.txt", secret);
  fs::permissions(scratch.run() / "private/notes.txt",
                  fs::perms::owner_read | fs::perms::owner_write);
  const fs::path link = scratch.run() / "participants.txt";
  fs::create_symlink("private/notes.txt", link);
  if (c.linkOfAnother) {
    ASSERT_EQ(lchown(link.c_str(), kNobody, kNobody), 0);
  }
  if (c.folderOfAnother) {
    ASSERT_EQ(chown(scratch.run().c_str(), kNobody, kNobody), 0);
  }
  const RunResult result = program.runIn(scratch.run(), scratch.capture());
  EXPECT_EQ(result.exitStatus, 0);
  std::map<std::string, std::string> expected = {
      {"participants.txt", "<link>"}, {"private", "<dir>"}, {"private/notes.txt", secret}};
  if (c.read) {
    EXPECT_EQ(result.err, "");
    for (const auto& [name, text] : expectedTree(secret, "", program)) {
      if (name != "participants.txt") expected[name] = text;
    }
  } else {
    EXPECT_EQ(result.err,
              "Cannot open participants.txt: the name is a symbolic link owned by another user\n");
  }
  EXPECT_EQ(listTree(scratch.run()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistrationLink,
                         testing::Values(LinkCase{"UsersOwnLinkIsRead", false, false, true},
                                         LinkCase{"LinkOfAnotherIsRefused", true, false, false},
                                         LinkCase{"LinkOfTheFolderOwnerIsRead", true, true, true}),
                         support::caseName);

// Who owns an entry that a registration test lays out.
enum class Owner { kUser, kAnother, kSystem };

// An entry of the box that a registration test lays out: a symbolic link
// at path to target (in which "@" stands for the box's own path), or a
// hard link at path to the file target.
struct LaidOut {
  const char* path;
  const char* target;
  Owner owner;
  bool hard = false;
};

struct RegistrationPathCase : support::NamedCase {
  std::vector<LaidOut> entries;
  const char* refusal;           // why the run refuses, or empty when it reads the file
  bool runFolderOfUser = false;  // else the system's, where anyone may make names
};

class RegistrationPath : public Opening,
                         public testing::WithParamInterface<RegistrationPathCase> {};

// The user (nobody) runs the program in a folder that anyone may write to,
// with a private file of theirs in box/home. Every link on the way to the
// file read, wherever on the path, is followed only when the user or the
// owner of the folder that holds it made it, as the kernel's
// protected_symlinks rule would follow it; and a second name of a file,
// which another may have made there, is not read. Either would put the
// private words in letters that anyone may read.
TEST_P(RegistrationPath, ReadsOnlyWhatTheUserOrTheFolderOwnersLeadTo) {
  if (program.targetsWindows()) GTEST_SKIP() << "only letters are judged on Windows";
  if (geteuid() != 0) GTEST_SKIP() << "handing links to other users needs root";
  const RegistrationPathCase& c = GetParam();
  constexpr uid_t kUser = 65534;
  const uid_t owners[] = {kUser, kUser - 1, 0};
  const std::string secret = "A bank login hunter2\n";
  const fs::path home = scratch.box() / "home";
  fs::create_directory(home);
  writeFile(home / "private.txt", secret);
  fs::permissions(home / "private.txt", fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(home, fs::perms::owner_all);
  ASSERT_EQ(chown((home / "private.txt").c_str(), kUser, kUser), 0);
  ASSERT_EQ(chown(home.c_str(), kUser, kUser), 0);
  fs::permissions(scratch.run(), fs::perms::all);
  if (c.runFolderOfUser) {
    fs::permissions(scratch.run(),
                    fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    ASSERT_EQ(chown(scratch.run().c_str(), kUser, kUser), 0);
  }
  for (const LaidOut& entry : c.entries) {
    const fs::path path = scratch.box() / entry.path;
    std::string target = entry.target;
    if (target[0] == '@') target.replace(0, 1, scratch.box().string());
    if (entry.hard) {
      fs::create_hard_link(scratch.box() / target, path);
      continue;
    }
    fs::create_symlink(target, path);
    const uid_t owner = owners[static_cast<int>(entry.owner)];
    ASSERT_EQ(lchown(path.c_str(), owner, owner), 0);
  }
  std::map<std::string, std::string> expected = listTree(scratch.run());
  ChildSetup setup;
  setup.user = kUser;
  setup.group = kUser;
  const RunResult result = program.runIn(scratch.run(), scratch.capture(), setup);
  EXPECT_EQ(result.exitStatus, 0);
  if (*c.refusal == '\0') {
    EXPECT_EQ(result.err, "");
    for (const auto& [name, text] : expectedTree(secret, "", program)) {
      if (name != "participants.txt") expected[name] = text;
    }
  } else {
    EXPECT_EQ(result.err, std::string("Cannot open participants.txt: ") + c.refusal + "\n");
  }
  EXPECT_EQ(listTree(scratch.run()), expected);
  EXPECT_EQ(readFile(home / "private.txt"), secret);
}

const char kOnTheWay[] = "a symbolic link on the way to the file is owned by another user";

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrationPath,
    testing::Values(
        RegistrationPathCase{"LinkOfAnotherBehindTheUsersOwn",
                             {{"run/participants.txt", "current.txt", Owner::kUser},
                              {"run/current.txt", "../home/private.txt", Owner::kAnother}},
                             kOnTheWay},
        RegistrationPathCase{"FolderLinkOfAnotherOnTheWay",
                             {{"run/participants.txt", "data/private.txt", Owner::kUser},
                              {"run/data", "../home", Owner::kAnother}},
                             kOnTheWay},
        RegistrationPathCase{"UsersOwnLinksAllTheWay",
                             {{"run/participants.txt", "current.txt", Owner::kUser},
                              {"run/current.txt", "../home/./private.txt", Owner::kUser}},
                             ""},
        RegistrationPathCase{
            "SystemsLinksOnTheWayToTheUsersFile",
            {{"run/participants.txt", "@/users/../users//private.txt", Owner::kUser},
             {"users", "home", Owner::kSystem}},
            ""},
        RegistrationPathCase{"HardLinkInAFolderWhereAnyoneMakesNames",
                             {{"run/participants.txt", "home/private.txt", Owner::kSystem, true}},
                             "the file has other names, and others may write to its folder"},
        RegistrationPathCase{"HardLinkInTheUsersOwnFolder",
                             {{"run/participants.txt", "home/private.txt", Owner::kSystem, true}},
                             "",
                             true}),
    support::caseName);

// Whether strace runs here, to hold up a call of the run.
bool straceRuns(const ScratchFolder& scratch) {
  return runChild({"strace", "-V"}, scratch.capture(), scratch.capture() / "strace-out",
                  scratch.capture() / "strace-err")
             .exitStatus == 0;
}

// The link judged is the link followed: another user's link swapped in
// after the second pass judged the link, while it reads the target (held
// up two seconds, the swap one second in), is never followed.
TEST(RegistrationLinkSwap, LinkSwappedInAfterTheJudgingIsNotFollowed) {
  const ProgramUnderTest& program = ProgramUnderTest::get();
  if (program.targetsWindows()) GTEST_SKIP() << "only letters are judged on Windows";
  if (geteuid() != 0) GTEST_SKIP() << "handing a link to another user needs root";
  ScratchFolder scratch;
  if (!straceRuns(scratch)) GTEST_SKIP() << "needs strace to hold up the run";
  const std::string bytes = "A Ann Lee Dr\n";
  const std::string secret = "A bank login hunter2\n";
  writeFile(scratch.run() / "public.txt", bytes);
  writeFile(scratch.run() / "notes.txt", secret);
  const fs::path link = scratch.run() / "participants.txt";
  fs::create_symlink("public.txt", link);
  ChildSetup setup;
  setup.wrapper = {"strace",    "-f", "-o",
                   "/dev/null", "-e", "inject=readlinkat:delay_enter=2000000:when=2",
                   "--"};
  // LeakSanitizer will not run under a tracer.
  if (kSanitized) setup.environment.emplace_back("ASAN_OPTIONS=detect_leaks=0");
  setup.timeoutSeconds = 20;
  setup.whileRunning = [&scratch, &link](pid_t, int) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const fs::path planted = scratch.run() / "planted";
    fs::create_symlink("notes.txt", planted);
    ASSERT_EQ(lchown(planted.c_str(), 65534, 65534), 0);
    fs::rename(planted, link);
  };
  const RunResult result = program.runIn(scratch.run(), scratch.capture(), setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  std::map<std::string, std::string> expected = expectedTree(bytes, "", program);
  expected["participants.txt"] = "<link>";
  expected["public.txt"] = bytes;
  expected["notes.txt"] = secret;
  EXPECT_EQ(listTree(scratch.run()), expected);
}

// In a sticky folder that everyone may write to, another user's file under
// a letter's name is judged by the kernel's protected_regular rule, as a
// creating open is: refused, and left as it is, not filled with the letter.
TEST(StickyFolder, AnotherUsersFileUnderALettersNameIsLeftAlone) {
  const ProgramUnderTest& program = ProgramUnderTest::get();
  if (program.targetsWindows()) GTEST_SKIP() << "a POSIX folder rule";
  if (geteuid() != 0) GTEST_SKIP() << "handing a file to another user needs root";
  const std::string rule = support::readFile("/proc/sys/fs/protected_regular");
  if (rule.empty() || rule[0] == '0') {
    GTEST_SKIP() << "the kernel's protected_regular rule is off here";
  }
  ScratchFolder scratch;
  const std::string bytes = "A Ann Lee Dr\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  const fs::path theirs = scratch.run() / "Ann.Lee.txt";
  writeFile(theirs, "theirs\n");
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  fs::permissions(theirs, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                             fs::perms::others_exec));
  fs::permissions(scratch.run(), fs::perms::all | fs::perms::sticky_bit);
  const RunResult result = program.runIn(scratch.run(), scratch.capture());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "Cannot write letter file: Ann.Lee.txt: Permission denied\n");
  EXPECT_EQ(listTree(scratch.run()),
            (std::map<std::string, std::string>{{"participants.txt", bytes},
                                                {"Ann.Lee.txt", "theirs\n"}}));
}

// In a folder where others may make names, a second name that comes and
// goes is told by the name that stands, not by the link count of what the
// open opened: a hard link to a file kept elsewhere, under a letter's name
// when the open is made and taken away before the opened file is judged
// (held up two seconds, the link taken away one second in), leaves that
// file as it was; the letter is made anew.
TEST(LetterHardLinkRace, SecondNameTakenAwayBeforeTheJudgeLeavesItsFileAlone) {
  const ProgramUnderTest& program = ProgramUnderTest::get();
  if (program.targetsWindows()) GTEST_SKIP() << "a POSIX folder rule";
  ScratchFolder scratch;
  if (!straceRuns(scratch)) GTEST_SKIP() << "needs strace to hold up the run";
  const std::string bytes = "A Ann Lee Dr\n";
  const std::string secret = "A bank login hunter2\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  const fs::path kept = scratch.box() / "private.txt";
  writeFile(kept, secret);
  const fs::path letter = scratch.run() / "Ann.Lee.txt";
  fs::create_hard_link(kept, letter);
  fs::permissions(scratch.run(), fs::perms::all);
  ChildSetup setup;
  // The open's status of the file it found, the first call of that name on
  // the letter's path.
  setup.wrapper = {"strace", "-f",
                   "-o",     "/dev/null",
                   "-P",     letter.string(),
                   "-e",     "inject=fstat,newfstatat,statx:delay_enter=2000000:when=1",
                   "--"};
  if (kSanitized) setup.environment.emplace_back("ASAN_OPTIONS=detect_leaks=0");
  setup.timeoutSeconds = 20;
  setup.whileRunning = [&letter](pid_t, int) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    fs::remove(letter);
  };
  const RunResult result = program.runIn(scratch.run(), scratch.capture(), setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(readFile(kept), secret);
  EXPECT_EQ(listTree(scratch.run()), expectedTree(bytes, "", program));
}

}  // namespace
}  // namespace e2e
