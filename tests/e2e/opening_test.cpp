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
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "expected_tree.h"
#include "program_under_test.h"
#include "support/named_case.h"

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
  // string once it is held, else why not.
  std::string hold(const fs::path& path, int type) {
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

struct LeaseCase : support::NamedCase {
  const char* leased;  // the file the helper holds a lease on
  int type;
};

class Leases : public testing::TestWithParam<LeaseCase> {
 protected:
  const ProgramUnderTest& program = ProgramUnderTest::get();
  ScratchFolder scratch;
};

// A leased file is waited for, as any program opening it would wait, not
// refused at once: both letters are written, and nothing said.
TEST_P(Leases, LeasedFileIsWaitedForAsAnyOpenWaits) {
  if (program.targetsWindows()) GTEST_SKIP() << "Wine takes no kernel lease";
  const std::string bytes = "A Ann Lee Dr\nA Bob Tan S 7\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  writeFile(scratch.run() / "Ann.Lee.txt", "an old letter");
  LeaseHolder holder;
  const std::string refused = holder.hold(scratch.run() / GetParam().leased, GetParam().type);
  if (!refused.empty()) GTEST_SKIP() << "cannot take a lease here: " << refused;
  const RunResult result = program.runIn(scratch.run(), scratch.capture());
  EXPECT_TRUE(holder.wasBroken()) << "the run never opened the leased file";
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(listTree(scratch.run()), expectedTree(bytes, "", program));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Leases,
    testing::Values(LeaseCase{"RegistrationUnderAWriteLease", "participants.txt", F_WRLCK},
                    LeaseCase{"OldLetterUnderAReadLease", "Ann.Lee.txt", F_RDLCK}),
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

// The link judged is the link followed: another user's link swapped in
// after the second pass judged the link, while it reads the target (held
// up two seconds, the swap one second in), is never followed.
TEST(RegistrationLinkSwap, LinkSwappedInAfterTheJudgingIsNotFollowed) {
  const ProgramUnderTest& program = ProgramUnderTest::get();
  if (program.targetsWindows()) GTEST_SKIP() << "only letters are judged on Windows";
  if (geteuid() != 0) GTEST_SKIP() << "handing a link to another user needs root";
  ScratchFolder scratch;
  if (runChild({"strace", "-V"}, scratch.capture(), scratch.capture() / "strace-out",
               scratch.capture() / "strace-err")
          .exitStatus != 0) {
    GTEST_SKIP() << "needs strace to hold up the run";
  }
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

}  // namespace
}  // namespace e2e
