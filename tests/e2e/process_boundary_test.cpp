// Runs the built program where the process around it gets in the way:
// closed pipes, full devices and file systems, limits, interruptions.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <csignal>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "expected_tree.h"
#include "program_under_test.h"
#include "support/registration_model.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

std::string badTags(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "x\n";
  return text;
}

class ProcessBoundary : public testing::Test {
 protected:
  const ProgramUnderTest& program = ProgramUnderTest::get();
  ScratchFolder scratch;

  // Wine passes on neither signals nor limits, nor writes to /dev/full.
  bool underWine() const { return program.targetsWindows(); }
};

TEST_F(ProcessBoundary, ClosedPipeLosesMessagesButNoLetter) {
  const std::string bytes = badTags(1000) + "A Ann Lee Dr A Bob Tan S 7\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  ChildSetup setup;
  setup.output = ChildSetup::Output::kClosedPipe;
  const RunResult result = program.runIn(scratch.run(), scratch.capture(), setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, program.withLineEnds("Cannot write to standard output\n"));
  EXPECT_EQ(listTree(scratch.run()), expectedTree(bytes, "", program));
}

// A letter is made as any file that a program saves: 0666 less the umask.
TEST_F(ProcessBoundary, LettersAreMadeWithTheUmask) {
  if (underWine()) GTEST_SKIP() << "Windows files have no such mode";
  writeFile(scratch.run() / "participants.txt", "A Ann Lee Dr\n");
  for (const auto& [umask, mode] : {std::pair{"002", fs::perms{0664}}, {"000", fs::perms{0666}}}) {
    SCOPED_TRACE(std::string("umask ") + umask);
    fs::remove(scratch.run() / "Ann.Lee.txt");
    ChildSetup setup;
    setup.wrapper = {"sh", "-c", std::string("umask ") + umask + " && exec \"$@\"", "sh"};
    const RunResult result = program.runIn(scratch.run(), scratch.capture(), setup);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(fs::status(scratch.run() / "Ann.Lee.txt").permissions(), mode);
  }
}

TEST_F(ProcessBoundary, FullDeviceOnStandardOutputIsSaidOnce) {
  if (underWine()) GTEST_SKIP() << "not under Wine";
  const std::string bytes = "x\nA Ann Lee Dr\ny\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  const RunResult result = program.runIn(scratch.run(), scratch.capture(), {}, "/dev/full");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "Cannot write to standard output\n");
  EXPECT_EQ(listTree(scratch.run()), expectedTree(bytes, "", program));
}

// In UTF-8 and in UTF-16, each larger than one read of the file.
TEST_F(ProcessBoundary, MessagesAppendedToTheRegistrationAreNotReadBack) {
  const std::string text = badTags(40000) + "A Ann Lee Dr\n";
  for (const std::string& bytes : {text, *model::utf16File(text, false)}) {
    SCOPED_TRACE(bytes == text ? "UTF-8" : "UTF-16");
    const fs::path registration = scratch.run() / "participants.txt";
    writeFile(registration, bytes);
    ChildSetup setup;
    setup.output = ChildSetup::Output::kAppend;
    setup.timeoutSeconds = 60;  // a program that reads its own output back never ends
    const RunResult result = program.runIn(scratch.run(), scratch.capture(), setup, registration);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    std::map<std::string, std::string> expected = expectedTree(bytes, "", program);
    expected["participants.txt"] += program.withLineEnds(model::messages(model::read(bytes)));
    EXPECT_EQ(listTree(scratch.run()), expected);
    fs::remove(scratch.run() / "Ann.Lee.txt");
  }
}

TEST_F(ProcessBoundary, FileSizeLimitFailsOnlyTheLettersPastIt) {
  if (underWine()) GTEST_SKIP() << "not under Wine";
  const std::string bytes = "A Ann Lee Dr A Bob Tan S 7 A Cyrus Dorado Prof\n";
  writeFile(scratch.run() / "participants.txt", bytes);
  const model::Letters letters = model::letters(model::read(bytes), false);
  ChildSetup setup;
  // Ann's letter fits; the others are longer.
  setup.fileSizeLimit = static_cast<long>(letters.files.at("Ann.Lee.txt").size());
  const RunResult result = program.runIn(scratch.run(), scratch.capture(), setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err,
            "Cannot write letter file: Bob.Tan.txt: File too large\n"
            "Cannot write letter file: Cyrus.Dorado.txt: File too large\n");
  EXPECT_EQ(listTree(scratch.run()), expectedTree(bytes, result.err, program));
}

// A folder where files can be made and written to but not removed, as
// chattr +a makes it, while this lives. Needs root and a file system that
// keeps the flag (ext4); isSet() says whether it could be set.
class AppendOnlyFolder {
 public:
  explicit AppendOnlyFolder(const fs::path& folder)
      : descriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
    int flags = 0;
    set = descriptor >= 0 && ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 &&
          (flags |= FS_APPEND_FL, ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0);
  }
  AppendOnlyFolder(const AppendOnlyFolder&) = delete;
  AppendOnlyFolder& operator=(const AppendOnlyFolder&) = delete;
  ~AppendOnlyFolder() {
    int flags = 0;
    if (set && ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_APPEND_FL;
      ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
    }
    if (descriptor >= 0) close(descriptor);
  }

  bool isSet() const { return set; }

 private:
  const int descriptor;
  bool set = false;
};

// The file-size limit cuts the letter short in a folder where it cannot be
// removed (a drop box: files may be made, not deleted): it is kept at the
// limit, and said to be.
TEST_F(ProcessBoundary, LetterThatCannotBeRemovedIsSaidToBeKept) {
  const std::string bytes = "A Ann Lee Dr\n";
  writeFile(scratch.run() / "participants.txt", program.withLineEnds(bytes));
  const AppendOnlyFolder dropBox(scratch.run());
  if (!dropBox.isSet()) GTEST_SKIP() << "needs root and a file system with chattr +a";
  // Past the line on standard error, which the limit cuts short too.
  constexpr std::size_t kLimit = 150;
  ChildSetup setup;
  setup.fileSizeLimit = static_cast<long>(kLimit);
  // Wine does not ignore the signal of a write past the limit itself.
  setup.wrapper = {"sh", "-c", "trap '' XFSZ && exec \"$@\"", "sh"};
  const RunResult result = program.runIn(scratch.run(), scratch.capture(), setup);
  EXPECT_EQ(result.exitStatus, 0);
  const std::string letter = expectedTree(bytes, "", program).at("Ann.Lee.txt");
  ASSERT_GT(letter.size(), kLimit);
  EXPECT_EQ(listTree(scratch.run()), (std::map<std::string, std::string>{
                                         {"Ann.Lee.txt", letter.substr(0, kLimit)},
                                         {"participants.txt", program.withLineEnds(bytes)}}));
  const std::string start = "Cannot write letter file: Ann.Lee.txt: ";
  const std::string end = program.withLineEnds("; the file is kept and may be incomplete\n");
  EXPECT_EQ(result.err.rfind(start, 0), 0u) << result.err;
  ASSERT_GE(result.err.size(), start.size() + end.size()) << result.err;
  EXPECT_EQ(result.err.substr(result.err.size() - end.size()), end) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

TEST_F(ProcessBoundary, OutOfMemoryWhileReadingIsSaidAndWritesNoLetter) {
  if (underWine()) GTEST_SKIP() << "not under Wine";
  if (kSanitized) GTEST_SKIP() << "a sanitized program cannot start under a memory limit";
  const std::string bytes = participants(1000000);
  writeFile(scratch.run() / "participants.txt", bytes);
  ChildSetup setup;
  setup.addressSpaceLimit = 64L << 20;
  const RunResult result = program.runIn(scratch.run(), scratch.capture(), setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Not enough memory to read participants.txt\n");
  EXPECT_EQ(listFolder(scratch.run()), std::vector<std::string>{"participants.txt"});
}

// A damaged file: 64 MiB without a blank, where a tag stands.
TEST_F(ProcessBoundary, RunOfZerosCostsNoMemory) {
  if (underWine()) GTEST_SKIP() << "not under Wine";
  if (kSanitized) GTEST_SKIP() << "a sanitized program cannot start under a memory limit";
  const fs::path registration = scratch.run() / "participants.txt";
  {
    std::ofstream out(registration, std::ios::binary);
    out << "A Ann Lee Dr\n";
    const std::string zeros(1 << 20, '\0');
    for (int i = 0; i < 64; ++i) out << zeros;
    out << "\nA Bob Tan S 7\n";
  }
  ChildSetup setup;
  setup.addressSpaceLimit = 48L << 20;
  const RunResult result = program.runIn(scratch.run(), scratch.capture(), setup);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "Error line #: 2\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(listFolder(scratch.run()),
            (std::vector<std::string>{"Ann.Lee.txt", "Bob.Tan.txt", "participants.txt"}));
}

// A 32-bit program cannot hold a 1.1 GB name: it must say so, not crash.
TEST_F(ProcessBoundary, NameLargerThanThe32BitAddressSpaceIsSaid) {
  if (!program.targetsWindows()) GTEST_SKIP() << "for the 32-bit Windows build";
  const fs::path registration = scratch.run() / "participants.txt";
  writeFile(registration, "A ");
  fs::resize_file(registration, std::uintmax_t{1100} << 20);  // zeros, without the disk space
  const RunResult result = program.runIn(scratch.run(), scratch.capture());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "Not enough memory to read participants.txt\r\n");
  EXPECT_EQ(listFolder(scratch.run()), std::vector<std::string>{"participants.txt"});
}

// A small tmpfs of its own: letters that do not fit are reported and gone,
// the others whole.
TEST_F(ProcessBoundary, FullFileSystemLeavesOnlyWholeLetters) {
  const fs::path small = scratch.run() / "small";
  fs::create_directory(small);
  if (geteuid() != 0 || mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "mounting a small tmpfs needs root";
  }
  const std::string bytes = participants(60);
  writeFile(small / "participants.txt", bytes);
  const RunResult result = program.runIn(small, scratch.capture());
  const std::map<std::string, std::string> tree = listTree(small);
  umount2(small.c_str(), MNT_DETACH);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(result.err, "") << "every letter fitted: the file system is too large";
  EXPECT_EQ(tree, expectedTree(bytes, result.err, program));
  EXPECT_GT(tree.size(), 1u) << "no letter fitted: the file system is too small";
}

struct FullFileCase {
  const char* name;
  const char* redirection;             // of the shell that starts the run, to "$0"
  std::size_t room;                    // the bytes that the file system has room for
  const char* lines;                   // what the file gets, after what it held
  const char* windowsLines = nullptr;  // where Windows' line ends make it other
};

// Standard error, or both streams, appended to a file with a few bytes of
// room on a full tmpfs: the first line goes out in part, and room comes
// back as Bob's letter empties the earlier file of its name. The line cut
// short is ended before the next one. With room for 16 bytes, the first
// line goes out whole on Linux, and on Windows all of it but the LF of its
// CR LF, which is then no line end.
TEST_F(ProcessBoundary, LineCutShortOnAFullFileSystemIsEndedBeforeTheNext) {
  const std::string refused =
      "Cannot write letter file: a/b.c.txt: the name holds \"/\", which would put the letter in "
      "another folder\n";
  const FullFileCase cases[] = {
      {"errors", "2>>\"$0\"", 10, "Cannot wri\n"},
      {"both", ">>\"$0\" 2>>\"$0\"", 10, "Error line\nCannot write to standard output\n"},
      {"bothWithRoomForTheFirstLine", ">>\"$0\" 2>>\"$0\"", 16, "Error line #: 1\n",
       "Error line #: 1\r\nCannot write to standard output\n"},
  };
  const std::string bytes = "x\nA Ann Lee Dr\nA Bob Tan Prof\nA a/b c Dr\n";
  const std::string bob = expectedTree(bytes, "", program).at("Bob.Tan.txt");
  for (const FullFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t held = 4096 - c.room;  // of one page of the four
    // A file system of its own for each run: Wine may hold a file of the
    // last one open a while after it ended.
    const fs::path small = scratch.box() / c.name;
    fs::create_directory(small);
    if (geteuid() != 0 || mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0) {
      GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    const fs::path run = small / "run";
    fs::create_directory(run);
    const fs::path lines = small / "lines";
    writeFile(run / "participants.txt", program.withLineEnds(bytes));  // a page
    writeFile(run / "Bob.Tan.txt", std::string(8192, 'x'));            // two pages
    ChildSetup setup;
    setup.wrapper = {
        "sh", "-c",
        "printf '%" + std::to_string(held) + "s' '' >\"$0\" && exec \"$@\" " + c.redirection,
        lines.string()};
    const RunResult result = program.runIn(run, scratch.capture(), setup);
    const std::string written = readFile(lines);
    const std::string bobLetter = readFile(run / "Bob.Tan.txt");
    const bool annLeft = fs::exists(run / "Ann.Lee.txt");
    umount2(small.c_str(), MNT_DETACH);
    EXPECT_EQ(result.exitStatus, 0);
    ASSERT_GE(written.size(), held);
    const std::string expected =
        program.targetsWindows() && c.windowsLines != nullptr ? c.windowsLines : c.lines;
    EXPECT_EQ(written.substr(held), program.withLineEnds(expected + refused));
    EXPECT_EQ(bobLetter, bob);
    EXPECT_FALSE(annLeft);
  }
}

// Waits until folder holds more than count entries, for up to 30 seconds.
void waitForEntries(const fs::path& folder, std::ptrdiff_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::distance(fs::directory_iterator(folder), fs::directory_iterator()) <= count &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// What an interrupted run left: only whole letters of bytes, not all of
// them.
void expectOnlyWholeLetters(const fs::path& folder, const std::string& bytes,
                            const ProgramUnderTest& program) {
  const std::map<std::string, std::string> expected = expectedTree(bytes, "", program);
  const std::map<std::string, std::string> left = listTree(folder);
  for (const auto& [name, text] : left) {
    ASSERT_EQ(expected.count(name), 1u) << name;
    EXPECT_EQ(text, expected.at(name)) << name << " is not whole";
  }
  EXPECT_LT(left.size(), expected.size()) << "every letter was written";
}

// Standard output on /dev/full, and standard error on a pipe that is full
// and does not wait, so that the notice of the lost message fails and is
// owed. The pipe is drained during the letter pass as the user's
// interruption comes: the notice is tried again before the interruption
// ends the run, and goes out.
TEST_F(ProcessBoundary, NoticeStillOwedIsTriedBeforeAnInterruptionEndsTheRun) {
  if (underWine()) GTEST_SKIP() << "not under Wine";
  const std::string bytes = "x\n" + participants(40000);
  writeFile(scratch.run() / "participants.txt", bytes);
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  std::size_t filled = 0;
  const std::string filler(4096, 'f');
  while (write(ends[1], filler.data(), filler.size()) > 0) filled += filler.size();
  ChildSetup setup;
  setup.errorDescriptor = ends[1];
  setup.timeoutSeconds = 60;
  std::string drained;
  const fs::path run = scratch.run();
  setup.whileRunning = [&](pid_t child, int) {
    close(ends[1]);
    waitForEntries(run, 200);
    const auto drain = [&] {
      char chunk[4096];
      ssize_t got = 0;
      while ((got = read(ends[0], chunk, sizeof chunk)) > 0) {
        drained.append(chunk, static_cast<std::size_t>(got));
      }
      return got == 0;  // the end: the run has gone
    };
    drain();
    kill(child, SIGINT);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!drain() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  const RunResult result = program.runIn(run, scratch.capture(), setup, "/dev/full");
  close(ends[0]);
  ASSERT_EQ(result.signal, SIGINT) << "the run ended before the interruption";
  ASSERT_GE(drained.size(), filled);
  EXPECT_EQ(drained.substr(filled), "Cannot write to standard output\n");
}

class Interruption : public ProcessBoundary, public testing::WithParamInterface<int> {};

TEST_P(Interruption, DuringTheLetterPassLeavesOnlyWholeLetters) {
  if (underWine()) GTEST_SKIP() << "not under Wine";
  const std::string bytes = participants(40000);
  writeFile(scratch.run() / "participants.txt", bytes);
  ChildSetup setup;
  const fs::path run = scratch.run();
  setup.whileRunning = [&run](pid_t child, int) {
    waitForEntries(run, 200);
    kill(child, GetParam());
  };
  const RunResult result = program.runIn(run, scratch.capture(), setup);
  ASSERT_EQ(result.signal, GetParam()) << "the run ended before the interruption";
  expectOnlyWholeLetters(run, bytes, program);
}

// On a console, Ctrl-C is the only interruption that Wine passes on.
TEST_F(ProcessBoundary, CtrlCOnTheConsoleLeavesOnlyWholeLetters) {
  if (!underWine()) GTEST_SKIP() << "the Linux signals have their own test";
  const std::string bytes = participants(40000);
  writeFile(scratch.run() / "participants.txt", bytes);
  ChildSetup setup;
  setup.output = ChildSetup::Output::kTerminal;
  const fs::path run = scratch.run();
  setup.whileRunning = [&run](pid_t, int terminal) {
    waitForEntries(run, 200);
    ASSERT_EQ(write(terminal, "\x03", 1), 1);
  };
  const RunResult result =
      program.runIn(run, scratch.capture(), setup, scratch.capture() / "shown");
  // Wine passes on the low byte of STATUS_CONTROL_C_EXIT.
  EXPECT_EQ(result.exitStatus, 0x3A);
  expectOnlyWholeLetters(run, bytes, program);
}

// On a console, names show as text, and CONOUT$ is no way onto it.
TEST_F(ProcessBoundary, ConsoleShowsNamesAsText) {
  if (!underWine()) GTEST_SKIP() << "for the Windows console";
  writeFile(scratch.run() / "participants.txt", "A CONOUT$ x Dr\nA COM1.Jos\xC3\xA9 Lee Dr\n");
  ChildSetup setup;
  setup.output = ChildSetup::Output::kTerminal;
  const fs::path shownPath = scratch.capture() / "shown";
  const RunResult result = program.runIn(scratch.run(), scratch.capture(), setup, shownPath);
  const std::string shown = readFile(shownPath);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_NE(shown.find("CONOUT$.x.txt"), std::string::npos) << shown;
  EXPECT_NE(shown.find("COM1.Jos\xC3\xA9.Lee.txt"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Jos\xC3\x83\xC2\xA9"), std::string::npos) << "shown as ANSI: " << shown;
  EXPECT_EQ(shown.find("organising committee"), std::string::npos) << "a letter on the console";
  EXPECT_EQ(listFolder(scratch.run()), std::vector<std::string>{"participants.txt"});
}

INSTANTIATE_TEST_SUITE_P(Signals, Interruption, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           switch (info.param) {
                             case SIGINT:
                               return std::string("SIGINT");
                             case SIGTERM:
                               return std::string("SIGTERM");
                             default:
                               return std::string("SIGHUP");
                           }
                         });

}  // namespace
}  // namespace e2e
