// Runs the built program in folders of the file systems that users keep
// letters on: an exFAT and a FAT image, as a USB stick or a camera card
// holds them, made on a loop device and mounted through FUSE by the test
// itself, and a tmpfs, which tells names apart by their bytes. Linux only,
// and as root.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "program_under_test.h"
#include "support/named_case.h"
#include "support/read_file.h"
#include "support/registration_model.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

enum class FileSystem { kTmpfs, kExfat, kFat };

const char* nameOf(FileSystem system) {
  switch (system) {
    case FileSystem::kTmpfs:
      return "tmpfs";
    case FileSystem::kExfat:
      return "exFAT";
    case FileSystem::kFat:
      return "FAT";
  }
  return "";
}

// Whether a program of that name is on PATH.
bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/sbin:/usr/bin:/sbin:/bin";
  folders += ":/usr/sbin:/sbin";
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    if (access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

// A folder of its own file system, mounted for one test and undone with
// it: a tmpfs, or an image made on a loop device and mounted through FUSE.
class MountedFolder {
 public:
  explicit MountedFolder(const fs::path& work) : work(work), point(work / "mount") {}
  MountedFolder(const MountedFolder&) = delete;
  MountedFolder& operator=(const MountedFolder&) = delete;
  ~MountedFolder() {
    if (mounted) tool({"umount", point.string()});
    if (!loop.empty()) tool({"losetup", "-d", loop});
  }

  // Mounts system at folder(). Returns an empty string, else why not.
  std::string mount(FileSystem system) {
    if (geteuid() != 0) return "needs root to mount a file system";
    fs::create_directories(point);
    if (system == FileSystem::kTmpfs) {
      mounted = tool({"mount", "-t", "tmpfs", "tmpfs", point.string()});
      return mounted ? "" : "cannot mount a tmpfs: " + said;
    }
    const bool exfat = system == FileSystem::kExfat;
    const std::vector<std::string> tools =
        exfat ? std::vector<std::string>{"mkfs.exfat", "mount.exfat-fuse"}
              : std::vector<std::string>{"mkfs.vfat", "fusefat"};
    for (const std::string& needed : tools) {
      if (!onPath(needed)) {
        return "needs " + needed + " (" +
               (exfat ? "exfatprogs, exfat-fuse" : "dosfstools, fusefat") + ")";
      }
    }
    if (!fs::exists("/dev/fuse")) return "needs /dev/fuse";
    const fs::path image = work / "image";
    std::ofstream(image).close();
    fs::resize_file(image, std::uintmax_t{64} << 20);
    if (!tool({"losetup", "-f", "--show", image.string()})) return "no loop device: " + said;
    loop = said.substr(0, said.find('\n'));
    if (!tool({tools[0], loop})) return "cannot make the file system: " + said;
    mounted = exfat ? tool({"mount.exfat-fuse", loop, point.string()})
                    : tool({"fusefat", "-o", "rw+", loop, point.string()});
    return mounted ? "" : "cannot mount it: " + said;
  }

  const fs::path& folder() const { return point; }

 private:
  // Runs argv; returns whether it ended well, what it wrote in said.
  bool tool(std::vector<std::string> argv) {
    const fs::path out = work / "tool.out";
    const ChildUsage usage = runChild(std::move(argv), work, out, out);
    said = support::readFile(out);
    return usage.exitStatus == 0;
  }

  const fs::path work;
  const fs::path point;
  std::string loop;
  std::string said;
  bool mounted = false;
};

std::string academic(const std::string& title, const std::string& first, const std::string& last) {
  model::Person person;
  person.first = first;
  person.last = last;
  person.title = title;
  return model::letterText(person);
}

// What a run leaves: every file but participants.txt, and standard error.
struct Outcome {
  std::map<std::string, std::string> letters;
  std::string err;
};

// One row: the registration, what the folder holds before, and what each
// file system leaves. A second run, where asked, goes over the first's
// letters with the same registration.
struct FileSystemCase : support::NamedCase {
  std::string registration;
  std::map<std::string, std::string> before;
  bool secondRun = false;
  Outcome bytewise;  // tmpfs, as every name its own file
  Outcome exfat;
  Outcome fat;
};

class FileSystems : public testing::TestWithParam<std::pair<FileSystem, FileSystemCase>> {};

TEST_P(FileSystems, LeaveTheLettersAndSayWhatTheFileSystemDid) {
  const ProgramUnderTest& program = ProgramUnderTest::get();
  if (program.targetsWindows()) GTEST_SKIP() << "for the Linux build";
  const auto& [system, c] = GetParam();
  const ScratchFolder scratch;
  MountedFolder folder(scratch.capture());
  const std::string why = folder.mount(system);
  if (!why.empty()) GTEST_SKIP() << why;
  writeFile(folder.folder() / "participants.txt", c.registration);
  for (const auto& [name, bytes] : c.before) writeFile(folder.folder() / name, bytes);
  RunResult result = program.runIn(folder.folder(), scratch.capture());
  if (c.secondRun) result = program.runIn(folder.folder(), scratch.capture());
  const Outcome& expected = system == FileSystem::kTmpfs   ? c.bytewise
                            : system == FileSystem::kExfat ? c.exfat
                                                           : c.fat;
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, expected.err);
  std::map<std::string, std::string> letters = listTree(folder.folder());
  letters.erase("participants.txt");
  EXPECT_EQ(letters, expected.letters);
}

const std::string kAnnDr = academic("Dr", "Ann", "Lee");
const std::string kAnnProf = academic("Prof", "ann", "lee");
const std::string kOld = "an earlier run's letter";
const std::string kNotice = "Letter file overwrites an earlier participant's letter: ";

// Through FUSE, a file looked up by a name of other case is numbered anew
// (the FUSE library numbers a file per name): its identity cannot tell that
// two names are one file, so the run tells them apart by their bytes, as it
// did before, and says nothing when one replaces the other.
std::vector<FileSystemCase> cases() {
  const std::string zoe =
      "A Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m Dr A ZO\xC3\x8B \xC3\x85NGSTR\xC3\x96M Prof\n";
  const std::string greekCyrillic =
      "A \xCE\xB1 \xCE\xB2 Dr A \xCE\x91 \xCE\x92 Prof A \xD0\xB4 \xD0\xB6 Dr A \xD0\x94 \xD0\x96 "
      "Prof\n";
  const std::string unheld =
      "Cannot write letter file: a:b.c.txt: the file system here cannot hold "
      "':' in a name\n";
  return {
      {"AsciiCasePair",
       "A Ann Lee Dr A ann lee Prof\n",
       {},
       false,
       {{{"Ann.Lee.txt", kAnnDr}, {"ann.lee.txt", kAnnProf}}, ""},
       {{{"Ann.Lee.txt", kAnnProf}}, ""},
       {{{"Ann.Lee.txt", kAnnProf}}, ""}},
      {"LatinCasePair",
       zoe,
       {},
       false,
       {{{"Zo\xC3\xAB.\xC3\x85ngstr\xC3\xB6m.txt",
          academic("Dr", "Zo\xC3\xAB", "\xC3\x85ngstr\xC3\xB6m")},
         {"ZO\xC3\x8B.\xC3\x85NGSTR\xC3\x96M.txt",
          academic("Prof", "ZO\xC3\x8B", "\xC3\x85NGSTR\xC3\x96M")}},
        ""},
       {{{"Zo\xC3\xAB.\xC3\x85ngstr\xC3\xB6m.txt",
          academic("Prof", "ZO\xC3\x8B", "\xC3\x85NGSTR\xC3\x96M")}},
        ""},
       // FUSE's FAT makes no name beyond ASCII.
       {{},
        "Cannot write letter file: Zo\xC3\xAB.\xC3\x85ngstr\xC3\xB6m.txt: Operation not permitted\n"
        "Cannot write letter file: ZO\xC3\x8B.\xC3\x85NGSTR\xC3\x96M.txt: Operation not "
        "permitted\n"}},
      {"GreekAndCyrillicCasePairs",
       greekCyrillic,
       {},
       false,
       {{{"\xCE\xB1.\xCE\xB2.txt", academic("Dr", "\xCE\xB1", "\xCE\xB2")},
         {"\xCE\x91.\xCE\x92.txt", academic("Prof", "\xCE\x91", "\xCE\x92")},
         {"\xD0\xB4.\xD0\xB6.txt", academic("Dr", "\xD0\xB4", "\xD0\xB6")},
         {"\xD0\x94.\xD0\x96.txt", academic("Prof", "\xD0\x94", "\xD0\x96")}},
        ""},
       {{{"\xCE\xB1.\xCE\xB2.txt", academic("Prof", "\xCE\x91", "\xCE\x92")},
         {"\xD0\xB4.\xD0\xB6.txt", academic("Prof", "\xD0\x94", "\xD0\x96")}},
        ""},
       {{},
        "Cannot write letter file: \xCE\xB1.\xCE\xB2.txt: Operation not permitted\n"
        "Cannot write letter file: \xCE\x91.\xCE\x92.txt: Operation not permitted\n"
        "Cannot write letter file: \xD0\xB4.\xD0\xB6.txt: Operation not permitted\n"
        "Cannot write letter file: \xD0\x94.\xD0\x96.txt: Operation not permitted\n"}},
      // No file system here folds sharp s into SS.
      {"SharpSAndSs",
       "A Stra\xC3\x9F x Dr A STRASS x Prof\n",
       {},
       false,
       {{{"Stra\xC3\x9F.x.txt", academic("Dr", "Stra\xC3\x9F", "x")},
         {"STRASS.x.txt", academic("Prof", "STRASS", "x")}},
        ""},
       {{{"Stra\xC3\x9F.x.txt", academic("Dr", "Stra\xC3\x9F", "x")},
         {"STRASS.x.txt", academic("Prof", "STRASS", "x")}},
        ""},
       {{{"STRASS.x.txt", academic("Prof", "STRASS", "x")}},
        "Cannot write letter file: Stra\xC3\x9F.x.txt: Operation not permitted\n"}},
      {"Colon",
       "A a:b c Dr A Ann Lee Dr\n",
       {},
       false,
       {{{"a:b.c.txt", academic("Dr", "a:b", "c")}, {"Ann.Lee.txt", kAnnDr}}, ""},
       {{{"Ann.Lee.txt", kAnnDr}}, unheld},
       {{{"Ann.Lee.txt", kAnnDr}}, unheld}},
      {"SameNameTwice",
       "A Ann Lee Dr A Ann Lee Prof\n",
       {},
       false,
       {{{"Ann.Lee.txt", academic("Prof", "Ann", "Lee")}}, kNotice + "Ann.Lee.txt\n"},
       {{{"Ann.Lee.txt", academic("Prof", "Ann", "Lee")}}, kNotice + "Ann.Lee.txt\n"},
       {{{"Ann.Lee.txt", academic("Prof", "Ann", "Lee")}}, kNotice + "Ann.Lee.txt\n"}},
      // The second run replaces the first's letters and says nothing.
      {"SecondRun",
       "A Ann Lee Dr A ann lee Prof\n",
       {},
       true,
       {{{"Ann.Lee.txt", kAnnDr}, {"ann.lee.txt", kAnnProf}}, ""},
       {{{"Ann.Lee.txt", kAnnProf}}, ""},
       {{{"Ann.Lee.txt", kAnnProf}}, ""}},
      {"OldLetterInOtherCase",
       "A Ann Lee Dr\n",
       {{"ann.lee.txt", kOld}},
       false,
       {{{"Ann.Lee.txt", kAnnDr}, {"ann.lee.txt", kOld}}, ""},
       {{{"ann.lee.txt", kAnnDr}}, ""},
       {{{"ann.lee.txt", kAnnDr}}, ""}},
  };
}

std::vector<std::pair<FileSystem, FileSystemCase>> everyCaseOnEverySystem() {
  std::vector<std::pair<FileSystem, FileSystemCase>> all;
  for (const FileSystem system : {FileSystem::kTmpfs, FileSystem::kExfat, FileSystem::kFat}) {
    for (const FileSystemCase& c : cases()) all.emplace_back(system, c);
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileSystems, testing::ValuesIn(everyCaseOnEverySystem()),
    [](const testing::TestParamInfo<std::pair<FileSystem, FileSystemCase>>& info) {
      return std::string(nameOf(info.param.first)) + info.param.second.name;
    });

}  // namespace
}  // namespace e2e
