// Runs the built program in a scratch folder on small registrations and
// checks everything it leaves: console output, exit status, every file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program_under_test.h"
#include "support/named_case.h"
#include "support/registration_model.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

using std::string_literals::operator""s;

// The letters' text is the model's; TwoParticipants alone spells it out.
std::string academicLetter(const std::string& title, const std::string& first,
                           const std::string& last) {
  // The parameters come in the order title, first, last, while a record in participants.txt has
  // the title at its end: "A Ann Lee Dr" is academicLetter("Dr", "Ann", "Lee"). All three are
  // strings, so a swapped pair still compiles and shows up only as a failed comparison. The
  // student mark and the number are not set here and stay as model::Person has them.
  model::Person person;
  person.first = first;
  person.last = last;
  person.title = title;
  return model::letterText(person);
}

// The number is the one the letter must show, not the text that stood in the input. Where the
// program cannot read a number, the rows pass -1: "A Cy Do S\n99999999999" expects
// studentLetter("Cy", "Do", -1), although 99999999999 would fit in this parameter.
std::string studentLetter(const std::string& first, const std::string& last, std::int64_t number) {
  model::Person person;
  person.student = true;
  person.first = first;
  person.last = last;
  person.number = number;
  return model::letterText(person);
}

// Which build of the program a row applies to. kNone runs on both; the other two make the test
// skip the row when the program targets the other platform, so rules that differ, such as those
// for file names, get a row for each side.
enum class Only { kNone, kLinux, kWindows };

// Something in the folder before the run; it must still be there after.
struct Prepared {
  // The test's loop has a branch for each kind except kSymlink, which falls to the final else. A
  // kind added here without a branch of its own would therefore be made as a symbolic link, with
  // its bytes taken for the target.
  enum Kind { kDirectory, kFile, kSymlink, kHardLink, kReadOnlyFile, kUnreadableFile, kFifo } kind;
  // Relative to the run folder, and also the key under which the entry is expected afterwards, so
  // it must be spelled as listTree reports it, with "/" between levels. A parent has to be
  // prepared by an earlier entry: "home" comes before "home/.bashrc".
  std::string path;
  std::string bytes;  // a file's bytes, a link's target (for a hard link, prepared before)
};

// One run of the program: what its folder holds before, and all that the
// run must leave and say. Each row sets what it needs by name; what it
// leaves unset is none: no participants.txt, no letter, nothing said.
class RunCase : public support::NamedCase {
 public:
  explicit RunCase(const char* name) : NamedCase(name) {}

  // The bytes of participants.txt.
  RunCase& input(std::string bytes) {
    // An empty string still makes a file: input("") leaves a participants.txt of no bytes, while a
    // row without this call has no such file. For input with NUL bytes the literal needs the s
    // suffix, since a plain one is converted as a C string and ends at its first NUL.
    registration = std::move(bytes);
    // The reference is to the temporary row that the chain started with. That works because
    // testing::Values takes its arguments by value, so the finished row is copied before the
    // temporary dies at the end of the full expression.
    return *this;
  }
  // A letter that the run must leave, its text with "\n" line ends.
  RunCase& letter(const std::string& file, std::string text) {
    // A second call with the same name replaces the first text, just as one file can hold only one
    // letter. When two participants share a name, the row gives the text that must be there at the
    // end.
    letters[file] = std::move(text);
    return *this;
  }
  // Standard output, with "\n" line ends.
  RunCase& out(std::string text) {
    // Assigned, not appended: a row has to give its whole output in one call, as a second call
    // would drop the first text.
    expectedOut = std::move(text);
    return *this;
  }
  // Standard error, with "\n" line ends.
  RunCase& err(std::string text) {
    expectedErr = std::move(text);
    return *this;
  }
  // Standard error on Windows, where it holds the system's own text.
  RunCase& errOnWindows(std::string text) {
    // Needed only where the two systems word the same failure differently, as with "File name too
    // long" and "File name is too long."; without this call the text given to err() holds for
    // Windows as well.
    expectedErrOnWindows = std::move(text);
    return *this;
  }
  // Entries are created in the order of the calls. A hard link must follow the file it names, but
  // a symbolic link may come before its target or have none. Leaving out the bytes gives an empty
  // file; for a directory or a FIFO they are not used.
  RunCase& prepare(Prepared::Kind kind, std::string path, std::string bytes = "") {
    prepared.push_back({kind, std::move(path), std::move(bytes)});
    return *this;
  }
  RunCase& only(Only platform) {
    onlyOn = platform;
    return *this;
  }
  // Run as a user whom the folder belongs to, not as root.
  RunCase& asOrdinaryUser() {
    // On Linux root is not held back by permission bits. Rows with kReadOnlyFile or
    // kUnreadableFile set this, for otherwise the open would succeed and the expected "Permission
    // denied" would not come.
    ordinaryUser = true;
    return *this;
  }

  // Unset and empty differ: unset means that no file is written, as in NoRegistrationFile, and
  // empty means a file without bytes, as in EmptyRegistration.
  std::optional<std::string> registration;
  std::map<std::string, std::string> letters;  // name -> text
  std::string expectedOut;
  // Both streams are compared even when a row says nothing about them, so an empty text is a
  // demand for silence, not a missing check.
  std::string expectedErr;
  // Unset means that expectedErr serves for Windows too. It is an optional so that a row could
  // also ask for silence on Windows alone, which an empty string by itself could not tell from
  // "not given".
  std::optional<std::string> expectedErrOnWindows;
  // A vector, because the order of creation matters: folders come before their contents, and files
  // before their hard links.
  std::vector<Prepared> prepared;
  Only onlyOn = Only::kNone;
  bool ordinaryUser = false;
};

// Stands in an expected line for the folder that the program runs in.
const std::string kRunFolder = "@RUN@";

// Holds no state of its own. Both suites below are instantiated on it, so their rows run through
// the one test body and differ only in the RunCase that GetParam returns.
class ProgramRun : public testing::TestWithParam<RunCase> {};

TEST_P(ProgramRun, LeavesExpectedLettersAndMessages) {
  const RunCase& c = GetParam();
  const ProgramUnderTest& program = ProgramUnderTest::get();
  if ((c.onlyOn == Only::kLinux && program.targetsWindows()) ||
      (c.onlyOn == Only::kWindows && !program.targetsWindows())) {
    GTEST_SKIP() << "not for this platform";
  }
  ScratchFolder scratch;
  std::map<std::string, std::string> expected;
  if (c.registration) {
    writeFile(scratch.run() / "participants.txt", *c.registration);
    expected["participants.txt"] = *c.registration;
  }
  for (const Prepared& p : c.prepared) {
    const fs::path path = scratch.run() / p.path;
    if (p.kind == Prepared::kDirectory) {
      fs::create_directories(path);
      expected[p.path] = "<dir>";
    } else if (p.kind == Prepared::kFifo) {
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      expected[p.path] = "<other>";
    } else if (p.kind == Prepared::kFile || p.kind == Prepared::kReadOnlyFile ||
               p.kind == Prepared::kUnreadableFile) {
      writeFile(path, p.bytes);
      expected[p.path] = p.bytes;
      if (p.kind == Prepared::kReadOnlyFile) fs::permissions(path, fs::perms::owner_read);
      if (p.kind == Prepared::kUnreadableFile) fs::permissions(path, fs::perms::none);
    } else if (p.kind == Prepared::kHardLink) {
      fs::create_hard_link(scratch.run() / p.bytes, path);
      expected[p.path] = expected[p.bytes];
    } else {
      fs::create_symlink(p.bytes, path);
      expected[p.path] = "<link>";
    }
  }
  for (const auto& [name, text] : c.letters) {
    const std::string bytes = program.withLineEnds(text);
    if (expected[name] == "<link>") {
      expected[fs::read_symlink(scratch.run() / name).string()] = bytes;
    } else {
      expected[name] = bytes;
    }
  }

  ChildSetup setup;
  if (c.ordinaryUser) runAsOrdinaryUser(scratch.run(), &setup);

  const RunResult result = program.runIn(scratch.run(), scratch.capture(), setup);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, program.withLineEnds(c.expectedOut));
  std::string expectedErr =
      program.targetsWindows() && c.expectedErrOnWindows ? *c.expectedErrOnWindows : c.expectedErr;
  if (const std::size_t at = expectedErr.find(kRunFolder); at != std::string::npos) {
    expectedErr.replace(at, kRunFolder.size(), program.folderAsShown(scratch.run()));
  }
  EXPECT_EQ(result.err, program.withLineEnds(expectedErr));
  EXPECT_EQ(listTree(scratch.run()), expected);
  EXPECT_EQ(listFolder(scratch.box()), std::vector<std::string>{"run"})
      << "files appeared outside the run folder";
}

// Names that Linux holds and Windows refuses.
const std::string kWindowsRefuses =
    "A a:b c Dr A a\\b c Dr A x?y c Dr A \"q\" c Dr A <t> c Dr A w* x Dr A |q x Dr\n";
// The letter for the record "A Ann Lee Dr". It is computed during static initialization, before
// main, so model::letterText must not depend on globals of another source file, which may not be
// set up yet.
const std::string kAnnLee = academicLetter("Dr", "Ann", "Lee");
// The letter for "A Bob Tan S 7". The number is part of the text, so a row with another one must
// call studentLetter itself, as "S 12abc" does with 12.
const std::string kBobTan = studentLetter("Bob", "Tan", 7);
// The C runtime's English text on Windows too.
const std::string kMissing = "Cannot open participants.txt: No such file or directory";

// The missing file's line, naming the folder and what it holds alike.
std::string missingIn(const std::string& lookAlike = "") {
  return kMissing + " (in " + kRunFolder + (lookAlike.empty() ? "" : ", which holds " + lookAlike) +
         ")\n";
}

// Repeats a text of several characters, which the string constructor cannot do. HugeNameOfNulBytes
// uses it for escapes of four characters: 63 of them make 252, and a 64th would make 256, past the
// 255 characters at which the row of "x" is cut. The cut thus falls between escapes and not inside
// one.
std::string repeated(std::size_t count, const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < count; ++i) result += text;
  return result;
}

// Damage that no person types.
std::string hugeToken() { return std::string(std::size_t{10} * 1024 * 1024, 'z'); }

std::string manyBadTags(bool messages) {
  std::string text;
  for (int line = 1; line <= 100000; ++line) {
    text += messages ? "Error line #: " + std::to_string(line) + "\n" : "x\n";
  }
  return text;
}

// Random bytes with no white space among them (so one token), NULs included.
std::string binaryGarbage() {
  std::string bytes;
  std::uint32_t state = 12345;
  // Gives 65636 bytes, 100 more than 65536. Skipped white space adds nothing to the size, so the
  // loop runs on until enough bytes are kept.
  while (bytes.size() < 65536 + 100) {
    state = state * 1103515245u + 12345u;
    // The unsigned product wraps at 32 bits, as intended for this kind of generator. The top byte
    // is used because the low bits of such a sequence repeat after short periods.
    const auto byte = static_cast<char>(state >> 24);
    // Leaves out the space and the range from tab to carriage return, which would split the token.
    // The test holds whether char is signed or not: bytes from 0x80 up are below '\t' in one case
    // and above '\r' in the other, and are kept in both.
    if (byte != ' ' && (byte < '\t' || byte > '\r')) bytes += byte;
    // Makes sure that NUL bytes are present at regular distances, whatever the generator yields.
    // The added byte moves the size off the multiple of 997, so one multiple gets one NUL.
    if (bytes.size() % 997 == 0) bytes += '\0';
  }
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramRun,
    testing::Values(
        // The letters spelled out as the manual page shows them, the one place in
        // the tests that does: every other row takes their text from the model.
        RunCase("TwoParticipants")
            .input("A Ann Lee Dr\nA Bob Tan S 7\n")
            .letter("Ann.Lee.txt",
                    "To: Dr Ann Lee,\n"
                    "Dear Dr Lee,\n"
                    "On behalf of the organising committee, I would like to confirm your "
                    "attendance to our conference. I wish\n"
                    "to kindly remind you the outstanding fee of $100.\n"
                    "\n"
                    "The organiser.\n"
                    "\n")
            .letter("Bob.Tan.txt",
                    "To: Mr/Ms Bob Tan, Student No. 7\n"
                    "Dear Mr/Ms Tan,\n"
                    "On behalf of the organising committee, I would like to confirm your "
                    "attendance to our conference. We\n"
                    "acknowledge the reception of the payment for your fees.\n"
                    "The organiser.\n"),
        RunCase("EmptyRegistration").input(""),
        RunCase("MarkedParticipantsGetNoLetter")
            .input("A Ann Lee Dr S\nA Bob Tan S 7\nS S\nA Cy Do Prof\n")
            .letter("Cy.Do.txt", academicLetter("Prof", "Cy", "Do")),
        RunCase("PRecordsChangeNothing")
            .input("P A Ann Lee Dr P\nP\n")
            .letter("Ann.Lee.txt", kAnnLee),
        RunCase("BadTagsWithLfLines")
            .input("x\nA Ann Lee Dr\n\ny a\n")
            .letter("Ann.Lee.txt", kAnnLee)
            .out("Error line #: 1\nError line #: 4\nError line #: 4\n"),
        RunCase("BadTagsWithCrLfLines")
            .input("x\r\nA Ann Lee Dr\r\n\r\ny\r\n")
            .letter("Ann.Lee.txt", kAnnLee)
            .out("Error line #: 1\nError line #: 4\n"),
        RunCase("BadTagsWithLoneCrLines")
            .input("x\rA Ann Lee Dr\r\ry\r")
            .letter("Ann.Lee.txt", kAnnLee)
            .out("Error line #: 1\nError line #: 4\n"),
        RunCase("RecordsSpanAndShareLines")
            .input("A\nAnn\nLee\nDr A Bob\nTan S\n7 A Cy Do Prof S\n")
            .letter("Ann.Lee.txt", kAnnLee)
            .letter("Bob.Tan.txt", kBobTan),
        RunCase("NumberWithGluedLetters")
            .input("A Bob Tan S 12abc\n")
            .letter("Bob.Tan.txt", studentLetter("Bob", "Tan", 12))
            .out("Error line #: 1\n"),
        RunCase("MarkBeforeAnyParticipant")
            .input("\nS\nA Ann Lee Dr\n")
            .letter("Ann.Lee.txt", kAnnLee)
            .out("Error line #: 2\n"),
        RunCase("NumberGluedToA")
            .input("A Bob Tan S 7A Ann Lee Dr\n")
            .letter("Ann.Lee.txt", kAnnLee)
            .letter("Bob.Tan.txt", kBobTan),
        RunCase("UnreadableNumberKeepsReading")
            .input("A Bob Tan S A Ann Lee Dr\nA Cy Do S\n99999999999 A Di Fu S -")
            .letter("Ann.Lee.txt", kAnnLee)
            .letter("Bob.Tan.txt", studentLetter("Bob", "Tan", -1))
            .letter("Cy.Do.txt", studentLetter("Cy", "Do", -1))
            .letter("Di.Fu.txt", studentLetter("Di", "Fu", -1))
            .out("Error line #: 1\nError line #: 2\nError line #: 3\n"),
        RunCase("RecordCutByEndOfInput")
            .input("A Ann Lee Dr\nA Zed")
            .letter("Ann.Lee.txt", kAnnLee)
            .letter("Zed..txt", academicLetter("", "Zed", ""))
            .out("Error line #: 2\n"),
        RunCase("RefusedNamesGetNoFile")
            .input("A a/b Lee Dr A t\x01 x Dr A participants.txt\0 x Dr A Ann Lee Dr\n"s)
            .prepare(Prepared::kDirectory, "a")
            .letter("Ann.Lee.txt", kAnnLee)
            .err("Cannot write letter file: a/b.Lee.txt: the name holds \"/\", which would put "
                 "the letter in another folder\n"
                 "Cannot write letter file: t\\x01.x.txt: the name holds a control character\n"
                 "Cannot write letter file: participants.txt\\x00.x.txt: the name holds a NUL "
                 "byte\n"),
        RunCase("NamesLinuxCanHoldGetTheirLetters")
            .input(kWindowsRefuses)
            .letter("a:b.c.txt", academicLetter("Dr", "a:b", "c"))
            .letter("a\\b.c.txt", academicLetter("Dr", "a\\b", "c"))
            .letter("x?y.c.txt", academicLetter("Dr", "x?y", "c"))
            .letter("\"q\".c.txt", academicLetter("Dr", "\"q\"", "c"))
            .letter("<t>.c.txt", academicLetter("Dr", "<t>", "c"))
            .letter("w*.x.txt", academicLetter("Dr", "w*", "x"))
            .letter("|q.x.txt", academicLetter("Dr", "|q", "x"))
            .only(Only::kLinux),
        RunCase("WindowsCharactersAreRefusedOnWindows")
            .input(kWindowsRefuses)
            .err("Cannot write letter file: a:b.c.txt: Windows file names cannot hold \":\"\n"
                 "Cannot write letter file: a\\b.c.txt: the name holds \"\\\", which would put "
                 "the letter in another folder\n"
                 "Cannot write letter file: x?y.c.txt: Windows file names cannot hold \"?\"\n"
                 "Cannot write letter file: \"q\".c.txt: Windows file names cannot hold \"\"\"\n"
                 "Cannot write letter file: <t>.c.txt: Windows file names cannot hold \"<\"\n"
                 "Cannot write letter file: w*.x.txt: Windows file names cannot hold \"*\"\n"
                 "Cannot write letter file: |q.x.txt: Windows file names cannot hold \"|\"\n")
            .only(Only::kWindows),
        RunCase("NoRegistrationFile").err(missingIn()),
        // A file renamed in Explorer, which hides extensions, is named.
        RunCase("LookAlikeWithOneMoreExtensionIsNamed")
            .prepare(Prepared::kFile, "participants.txt.txt", "A Ann Lee Dr\n")
            .err(missingIn("participants.txt.txt")),
        RunCase("LookAlikeInOtherCaseIsNamedOnLinux")
            .prepare(Prepared::kFile, "Participants.TXT", "A Ann Lee Dr\n")
            .err(missingIn("Participants.TXT"))
            .only(Only::kLinux),
        RunCase("NameInOtherCaseIsTheFileOnWindows")
            .prepare(Prepared::kFile, "Participants.TXT", "A Ann Lee Dr\n")
            .letter("Ann.Lee.txt", kAnnLee)
            .only(Only::kWindows),
        // The first in byte order: upper case before lower, UTF-8 kept.
        RunCase("FirstLookAlikeInNameOrderIsNamed")
            .prepare(Prepared::kFile, "participants.txt.txt")
            .prepare(Prepared::kFile, "participants.txt.bak")
            .prepare(Prepared::kFile, "Participants.txt.\xC3\xA9t\xC3\xA9")
            .prepare(Prepared::kDirectory, "PARTICIPANTS.TXT.D")
            .err(missingIn("Participants.txt.\xC3\xA9t\xC3\xA9")),
        RunCase("NothingAlikeIsNamed")
            .prepare(Prepared::kFile, "participants.txt.old.bak")
            .prepare(Prepared::kFile, "participants.txtx")
            .prepare(Prepared::kFile, "participants.tx")
            .prepare(Prepared::kFile, "old participants.txt")
            .err(missingIn()),
        RunCase("FolderNamedAlikeIsNotNamed")
            .prepare(Prepared::kDirectory, "participants.txt.txt")
            .err(missingIn()),
        // As the open would: through a link to a file, not a dangling one.
        RunCase("LinkToAFileIsNamedADanglingOneIsNot")
            .prepare(Prepared::kSymlink, "participants.txt.bak", "missing.txt")
            .prepare(Prepared::kFile, "saved.txt")
            .prepare(Prepared::kSymlink, "participants.txt.txt", "saved.txt")
            .err(missingIn("participants.txt.txt"))
            .only(Only::kLinux),
        RunCase("LinkToAFolderIsNotNamed")
            .prepare(Prepared::kDirectory, "saved")
            .prepare(Prepared::kSymlink, "participants.txt.txt", "saved")
            .err(missingIn())
            .only(Only::kLinux),
        RunCase("RegistrationIsADirectory")
            .prepare(Prepared::kDirectory, "participants.txt")
            .err("Cannot open participants.txt: Is a directory\n"),
        // The hint is for a missing file only.
        RunCase("RegistrationIsADirectoryBesideALookAlike")
            .prepare(Prepared::kDirectory, "participants.txt")
            .prepare(Prepared::kFile, "participants.txt.txt", "A Ann Lee Dr\n")
            .err("Cannot open participants.txt: Is a directory\n"),
        // Under Wine too, which shows the device through the link.
        RunCase("RegistrationIsNotARegularFile")
            .prepare(Prepared::kSymlink, "participants.txt", "/dev/null")
            .err("Cannot open participants.txt: not a regular file\n"),
        RunCase("UnreadableRegistration")
            .prepare(Prepared::kUnreadableFile, "participants.txt", "A Ann Lee Dr\n")
            .err("Cannot open participants.txt: Permission denied\n")
            .only(Only::kLinux)
            .asOrdinaryUser(),
        RunCase("ReadOnlyLetterIsKept")
            .input("A Ann Lee Dr A Bob Tan S 7\n")
            .prepare(Prepared::kReadOnlyFile, "Ann.Lee.txt", "an earlier letter")
            .letter("Bob.Tan.txt", kBobTan)
            .err("Cannot write letter file: Ann.Lee.txt: Permission denied\n")
            .only(Only::kLinux)
            .asOrdinaryUser(),
        // Windows' read-only attribute, which Wine shows for a file that
        // nobody may write, as root too.
        RunCase("ReadOnlyLetterIsKeptOnWindows")
            .input("A Ann Lee Dr A Bob Tan S 7\n")
            .prepare(Prepared::kReadOnlyFile, "Ann.Lee.txt", "an earlier letter")
            .letter("Bob.Tan.txt", kBobTan)
            .err("Cannot write letter file: Ann.Lee.txt: the file is read-only\n")
            .only(Only::kWindows),
        RunCase("NameTooLongForTheFileSystem")
            .input("A " + std::string(300, 'n') + " Lee Dr A Ann Lee Dr\n")
            .letter("Ann.Lee.txt", kAnnLee)
            .err("Cannot write letter file: " + std::string(300, 'n') +
                 ".Lee.txt: File name too long\n")
            .errOnWindows("Cannot write letter file: " + std::string(300, 'n') +
                          ".Lee.txt: File name is too long.\n"),
        // 255 bytes, the limit of Linux's file systems and, in ASCII, of
        // Windows' 255 UTF-16 units; then one past it.
        RunCase("NameAtTheLimitIsWritten")
            .input("A " + std::string(247, 'n') + " Lee Dr\n")
            .letter(std::string(247, 'n') + ".Lee.txt",
                    academicLetter("Dr", std::string(247, 'n'), "Lee")),
        RunCase("NameOnePastTheLimitIsRefused")
            .input("A " + std::string(248, 'n') + " Lee Dr A Ann Lee Dr\n")
            .letter("Ann.Lee.txt", kAnnLee)
            .err("Cannot write letter file: " + std::string(248, 'n') +
                 ".Lee.txt: File name too long\n")
            .errOnWindows("Cannot write letter file: " + std::string(248, 'n') +
                          ".Lee.txt: File name is too long.\n"),
        // A damaged file's token: shown by its start and its size.
        RunCase("HugeNameIsShownByItsStart")
            .input("A " + std::string(std::size_t{4} << 20, 'x') + " Lee Dr A Ann Lee Dr\n")
            .letter("Ann.Lee.txt", kAnnLee)
            .err("Cannot write letter file: " + std::string(255, 'x') + "... (" +
                 std::to_string((std::size_t{4} << 20) + 8) + " bytes): File name too long\n")
            .errOnWindows("Cannot write letter file: " + std::string(255, 'x') + "... (" +
                          std::to_string((std::size_t{4} << 20) + 8) +
                          " bytes): File name is too long.\n"),
        RunCase("HugeNameOfNulBytesGetsTheNulReason")
            .input("A " + std::string(std::size_t{4} << 20, '\0') + " Lee Dr\n")
            .err("Cannot write letter file: " + repeated(63, "\\x00") + "... (" +
                 std::to_string((std::size_t{4} << 20) + 8) +
                 " bytes): the name holds a NUL byte\n"),
        // U+009B is CSI: the terminal would obey what follows.
        RunCase("C1ControlIsRefusedAndShownEscaped")
            .input("A Ann\xC2\x9B"
                   "2J Lee Dr A Bob Tan S 7\n")
            .letter("Bob.Tan.txt", kBobTan)
            .err("Cannot write letter file: Ann\\xC2\\x9B2J.Lee.txt: the name holds a control "
                 "character\n"),
        // A quotation mark in code page 1252, kept in the letter; the
        // message escapes it, as a terminal may take it for a control.
        RunCase("LoneHighByteIsKeptAndShownEscaped")
            .input("A Ann\x93 Lee Dr A Ann\x93 Lee S 5\n")
            .letter("Ann\x93.Lee.txt", studentLetter("Ann\x93", "Lee", 5))
            .err("Letter file overwrites an earlier participant's letter: Ann\\x93.Lee.txt\n")
            .only(Only::kLinux),
        // U+202E would show the rest of the line reversed.
        RunCase("ReorderingIsKeptAndShownEscaped")
            .input("A \xE2\x80\xAE"
                   "Bob Tan S 7 A \xE2\x80\xAE"
                   "Bob Tan Dr\n")
            .letter("\xE2\x80\xAE"
                    "Bob.Tan.txt",
                    academicLetter("Dr",
                                   "\xE2\x80\xAE"
                                   "Bob",
                                   "Tan"))
            .err("Letter file overwrites an earlier participant's letter: "
                 "\\xE2\\x80\\xAE"
                 "Bob.Tan.txt\n"),
        RunCase("ByteOrderMarkIsSkipped")
            .input("\xEF\xBB\xBF"
                   "A Ann Lee Dr\n")
            .letter("Ann.Lee.txt", kAnnLee),
        RunCase("LaterLetterOfTheSameNameWinsAndIsSaid")
            .input("A Ann Lee Dr A Ann Lee S 5 A Bob Tan Dr A Ann Lee Prof S\n")
            .letter("Ann.Lee.txt", studentLetter("Ann", "Lee", 5))
            .letter("Bob.Tan.txt", academicLetter("Dr", "Bob", "Tan"))
            .err("Letter file overwrites an earlier participant's letter: Ann.Lee.txt\n"),
        RunCase("NamesDifferingInCaseAreTwoFilesOnLinux")
            .input("A Ann Lee Dr A ann lee S 5\n")
            .letter("Ann.Lee.txt", kAnnLee)
            .letter("ann.lee.txt", studentLetter("ann", "lee", 5))
            .only(Only::kLinux),
        RunCase("NamesDifferingInCaseAreOneFileOnWindows")
            .input("A Ann Lee Dr A ann lee S 5 A Jos\xC3\xA9 X Dr A JOS\xC3\x89 x S 6\n")
            .letter("Ann.Lee.txt", studentLetter("ann", "lee", 5))
            .letter("Jos\xC3\xA9.X.txt", studentLetter("JOS\xC3\x89", "x", 6))
            .err("Letter file overwrites an earlier participant's letter: ann.lee.txt\n"
                 "Letter file overwrites an earlier participant's letter: JOS\xC3\x89.x.txt\n")
            .only(Only::kWindows),
        RunCase("EveryDeviceNameIsRefusedOnWindows")
            .input(
                "A CONIN$ x Dr A conout$ x Dr A COM\xC2\xB9 x Dr A lpt\xC2\xB3 x Dr A COM0 x Dr\n")
            .letter("COM0.x.txt", academicLetter("Dr", "COM0", "x"))
            .err("Cannot write letter file: CONIN$.x.txt: Windows reserves the name for a device\n"
                 "Cannot write letter file: conout$.x.txt: Windows reserves the name for a device\n"
                 "Cannot write letter file: COM\xC2\xB9.x.txt: Windows reserves the name for a "
                 "device\n"
                 "Cannot write letter file: lpt\xC2\xB3.x.txt: Windows reserves the name for a "
                 "device\n")
            .only(Only::kWindows),
        RunCase("NotepadUnicodeIsReadAsItsText")
            .input(*model::utf16File("A Jos\xC3\xA9 Lee Dr\r\nA Bob Tan S 7\r\nx\r\n", false))
            .letter("Jos\xC3\xA9.Lee.txt", academicLetter("Dr", "Jos\xC3\xA9", "Lee"))
            .letter("Bob.Tan.txt", kBobTan)
            .out("Error line #: 3\n"),
        RunCase("NotepadUnicodeBigEndianIsReadAsItsText")
            .input(*model::utf16File("A Jos\xC3\xA9 Lee Dr\r\nA Bob Tan S 7\r\nx\r\n", true))
            .letter("Jos\xC3\xA9.Lee.txt", academicLetter("Dr", "Jos\xC3\xA9", "Lee"))
            .letter("Bob.Tan.txt", kBobTan)
            .out("Error line #: 3\n"),
        RunCase("ExcelUnicodeTextWithTabs")
            .input(*model::utf16File("A\tAnn\tLee\tDr\r\nA\tBob\tTan\tS\t7\r\nP\t\t\t\r\n", false))
            .letter("Ann.Lee.txt", kAnnLee)
            .letter("Bob.Tan.txt", kBobTan),
        RunCase("PowerShellOutFile")
            .input(*model::utf16File("A Ann Lee Dr\r\nS\r\nA Bob Tan S 7\r\n\r\nbad\r\n", false))
            .letter("Bob.Tan.txt", kBobTan)
            .out("Error line #: 5\n"),
        // A lone leading surrogate in a name, then a final odd byte.
        RunCase("UndecodableUnitsBecomeReplacementCharacters")
            .input("\xFF\xFE"
                   "A\0 \0\x00\xD8x\0 \0L\0 \0D\0r\0 \0y"s)
            .letter("\xEF\xBF\xBDx.L.txt", academicLetter("Dr", "\xEF\xBF\xBDx", "L"))
            .out("Error line #: 1\n"),
        RunCase("DotsCarryIntoTheName")
            .input("A J. Roe Dr\n")
            .letter("J..Roe.txt", academicLetter("Dr", "J.", "Roe")),
        RunCase("CtrlZIsAnOrdinaryByte")
            .input("A Ann Lee Dr\n\x1A\nA Bob Tan S 7\n")
            .letter("Ann.Lee.txt", kAnnLee)
            .letter("Bob.Tan.txt", kBobTan)
            .out("Error line #: 2\n"),
        RunCase("Utf8NameKeepsItsBytes")
            .input("A Jos\xC3\xA9 Lee Dr\n")
            .letter("Jos\xC3\xA9.Lee.txt", academicLetter("Dr", "Jos\xC3\xA9", "Lee")),
        // A title of 13 to 16 bytes fills the last of a participant's bytes
        // on the 32-bit build, which the next participant must not take.
        RunCase("TitleOfSixteenBytesSurvivesTheNextParticipant")
            .input("A Ann Lee Distinguished-Pr\nA Bob Tan S 7\nA Cy Do Dr\n")
            .letter("Ann.Lee.txt", academicLetter("Distinguished-Pr", "Ann", "Lee"))
            .letter("Bob.Tan.txt", kBobTan)
            .letter("Cy.Do.txt", academicLetter("Dr", "Cy", "Do")),
        RunCase("NoFinalLineEndAfterANumber")
            .input("A Ann Lee Dr\nA Bob Tan S 7")
            .letter("Ann.Lee.txt", kAnnLee)
            .letter("Bob.Tan.txt", kBobTan),
        RunCase("TenMegabyteToken")
            .input("A Ann Lee Dr\n" + hugeToken() + "\nA Bob Tan S 7\n")
            .letter("Ann.Lee.txt", kAnnLee)
            .letter("Bob.Tan.txt", kBobTan)
            .out("Error line #: 2\n"),
        RunCase("HundredThousandBadTags")
            .input(manyBadTags(false) + "A Ann Lee Dr")
            .letter("Ann.Lee.txt", kAnnLee)
            .out(manyBadTags(true)),
        RunCase("BinaryGarbage")
            .input(binaryGarbage() + "\nA Ann Lee Dr\n" + binaryGarbage())
            .letter("Ann.Lee.txt", kAnnLee)
            .out("Error line #: 1\nError line #: 3\n"),
        RunCase("DeviceNamesAreOrdinaryOnLinux")
            .input("A NUL Lee Dr A com1 Lee Dr\n")
            .letter("NUL.Lee.txt", academicLetter("Dr", "NUL", "Lee"))
            .letter("com1.Lee.txt", academicLetter("Dr", "com1", "Lee"))
            .only(Only::kLinux),
        RunCase("DeviceNamesAreRefusedOnWindows")
            .input("A NUL Lee Dr A com1 Lee Dr A Ann Lee Dr\n")
            .letter("Ann.Lee.txt", kAnnLee)
            .err("Cannot write letter file: NUL.Lee.txt: Windows reserves the name for a device\n"
                 "Cannot write letter file: com1.Lee.txt: Windows reserves the name for a "
                 "device\n")
            .only(Only::kWindows)),
    support::caseName);

// What can stand under a letter's name: only nothing or a file of the
// folder's own, with that one name, takes the letter; anything else is
// refused with its reason and left as it was, and so is what a link leads
// to. The links are Linux's only: Wine shows a Unix link as the file or
// folder it leads to, never as a reparse point.
const std::string kSomeonesData = "someone's data";
INSTANTIATE_TEST_SUITE_P(
    UnderALettersName, ProgramRun,
    testing::Values(
        RunCase("Nothing").input("A Ann Lee Dr\n").letter("Ann.Lee.txt", kAnnLee),
        RunCase("ExistingLetterIsReplaced")
            .input("A Ann Lee Dr\n")
            .prepare(Prepared::kFile, "Ann.Lee.txt", std::string(2000, 'x'))
            .letter("Ann.Lee.txt", kAnnLee),
        RunCase("LinkToAFile")
            .input("A Ann Lee Dr A Bob Tan S 7\n")
            .prepare(Prepared::kFile, "target.txt", kSomeonesData)
            .prepare(Prepared::kSymlink, "Ann.Lee.txt", "target.txt")
            .letter("Bob.Tan.txt", kBobTan)
            .err("Cannot write letter file: Ann.Lee.txt: the name is a symbolic link\n")
            .only(Only::kLinux),
        RunCase("LinkToADevice")
            .input("A Bob Tan S 7 A Ann Lee Dr\n")
            .prepare(Prepared::kSymlink, "Bob.Tan.txt", "/dev/full")
            .letter("Ann.Lee.txt", kAnnLee)
            .err("Cannot write letter file: Bob.Tan.txt: the name is a symbolic link\n")
            .only(Only::kLinux),
        RunCase("DanglingLink")
            .input("A Ann Lee Dr\n")
            .prepare(Prepared::kSymlink, "Ann.Lee.txt", "missing.txt")
            .err("Cannot write letter file: Ann.Lee.txt: the name is a symbolic link\n")
            .only(Only::kLinux),
        RunCase("LinkToAFolder")
            .input("A Ann Lee Dr\n")
            .prepare(Prepared::kDirectory, "elsewhere")
            .prepare(Prepared::kSymlink, "Ann.Lee.txt", "elsewhere")
            .err("Cannot write letter file: Ann.Lee.txt: the name is a symbolic link\n")
            .only(Only::kLinux),
        // The shell start-up file of the user who runs the program, planted
        // under a name whose letter would run a command.
        RunCase("LinkToTheUsersShellStartUp")
            .input("A $(touch${IFS}pwned) Lee Dr\n")
            .prepare(Prepared::kDirectory, "home")
            .prepare(Prepared::kFile, "home/.bashrc", "alias ll='ls -l'\n")
            .prepare(Prepared::kSymlink, "$(touch${IFS}pwned).Lee.txt", "home/.bashrc")
            .err("Cannot write letter file: $(touch${IFS}pwned).Lee.txt: the name is a symbolic "
                 "link\n")
            .only(Only::kLinux),
        RunCase("HardLink")
            .input("A Ann Lee Dr A Bob Tan S 7\n")
            .prepare(Prepared::kFile, "kept.txt", kSomeonesData)
            .prepare(Prepared::kHardLink, "Ann.Lee.txt", "kept.txt")
            .letter("Bob.Tan.txt", kBobTan)
            .err("Cannot write letter file: Ann.Lee.txt: the file has other names\n"),
        RunCase("FifoHoldsNothingUp")
            .input("A Ann Lee Dr A Bob Tan S 7\n")
            .prepare(Prepared::kFifo, "Ann.Lee.txt")
            .letter("Bob.Tan.txt", kBobTan)
            .err("Cannot write letter file: Ann.Lee.txt: not a regular file\n")
            .only(Only::kLinux),
        RunCase("Folder")
            .input("A Bob Tan S 7 A Ann Lee Dr\n")
            .prepare(Prepared::kDirectory, "Bob.Tan.txt")
            .letter("Ann.Lee.txt", kAnnLee)
            .err("Cannot write letter file: Bob.Tan.txt: Is a directory\n"),
        // A second run: its old letters are replaced unsaid, and a letter
        // is said to replace only one of this run's, as the file system
        // takes the names.
        RunCase("OldLettersOfAnEarlierRun")
            .input("A Ann Lee Dr A Bob Tan S 7 A Ann Lee Dr\n")
            .prepare(Prepared::kFile, "Ann.Lee.txt", "an earlier run's letter")
            .prepare(Prepared::kFile, "Bob.Tan.txt", "an earlier run's letter")
            .letter("Ann.Lee.txt", kAnnLee)
            .letter("Bob.Tan.txt", kBobTan)
            .err("Letter file overwrites an earlier participant's letter: Ann.Lee.txt\n"),
        RunCase("OldLetterInOtherCaseIsTwoFilesOnLinux")
            .input("A Ann Lee Dr A ANN LEE S 5\n")
            .prepare(Prepared::kFile, "ann.lee.txt", "an earlier run's letter")
            .letter("Ann.Lee.txt", kAnnLee)
            .letter("ANN.LEE.txt", studentLetter("ANN", "LEE", 5))
            .only(Only::kLinux),
        RunCase("OldLetterInOtherCaseIsOneFileOnWindows")
            .input("A Ann Lee Dr A ANN LEE S 5\n")
            .prepare(Prepared::kFile, "ann.lee.txt", "an earlier run's letter")
            .letter("ann.lee.txt", studentLetter("ANN", "LEE", 5))
            .err("Letter file overwrites an earlier participant's letter: ANN.LEE.txt\n")
            .only(Only::kWindows)),
    support::caseName);

}  // namespace
}  // namespace e2e
