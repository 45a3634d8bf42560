// Runs the built program in a scratch folder on small registrations and
// checks everything it leaves: console output, exit status, every file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "program_under_test.h"
#include "support/registration_model.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

using std::string_literals::operator""s;

std::string academicLetter(const std::string& title, const std::string& first,
                           const std::string& last) {
  return "To: " + title + " " + first + " " + last + ",\nDear " + title + " " + last +
         ",\nOn behalf of the organising committee, I would like to confirm your attendance to "
         "our conference. I wish\nto kindly remind you the outstanding fee of $100.\n\nThe "
         "organiser.\n\n";
}

std::string studentLetter(const std::string& first, const std::string& last,
                          const std::string& number) {
  return "To: Mr/Ms " + first + " " + last + ", Student No. " + number + "\nDear Mr/Ms " + last +
         ",\nOn behalf of the organising committee, I would like to confirm your attendance to "
         "our conference. We\nacknowledge the reception of the payment for your fees.\nThe "
         "organiser.\n";
}

enum class Only { kNone, kLinux, kWindows };

// Something in the folder before the run; it must still be there after.
struct Prepared {
  enum Kind { kDirectory, kFile, kSymlink, kReadOnlyFile, kUnreadableFile, kFifo } kind;
  std::string path;
  std::string bytes;  // a file's bytes, a link's target
};

struct RunCase {
  const char* name;
  std::optional<std::string> registration;     // no participants.txt when empty
  std::map<std::string, std::string> letters;  // name -> text with "\n" line ends
  std::string out;
  std::string err;
  std::vector<Prepared> prepared = {};
  Only only = Only::kNone;
  // Standard error on Windows, where it holds the system's own text.
  std::optional<std::string> errOnWindows = std::nullopt;
  // Run as a user whom the folder belongs to, not as root.
  bool asOrdinaryUser = false;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class ProgramRun : public testing::TestWithParam<RunCase> {};

TEST_P(ProgramRun, LeavesExpectedLettersAndMessages) {
  const RunCase& c = GetParam();
  const ProgramUnderTest& program = ProgramUnderTest::get();
  if ((c.only == Only::kLinux && program.targetsWindows()) ||
      (c.only == Only::kWindows && !program.targetsWindows())) {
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
  if (c.asOrdinaryUser) runAsOrdinaryUser(scratch.run(), &setup);

  const RunResult result = program.runIn(scratch.run(), scratch.capture(), setup);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, program.withLineEnds(c.out));
  EXPECT_EQ(result.err, program.withLineEnds(
                            program.targetsWindows() && c.errOnWindows ? *c.errOnWindows : c.err));
  EXPECT_EQ(listTree(scratch.run()), expected);
  EXPECT_EQ(listFolder(scratch.box()), std::vector<std::string>{"run"})
      << "files appeared outside the run folder";
}

const std::string kAnnLee = academicLetter("Dr", "Ann", "Lee");
const std::string kBobTan = studentLetter("Bob", "Tan", "7");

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
  while (bytes.size() < 65536 + 100) {
    state = state * 1103515245u + 12345u;
    const auto byte = static_cast<char>(state >> 24);
    if (byte != ' ' && (byte < '\t' || byte > '\r')) bytes += byte;
    if (bytes.size() % 997 == 0) bytes += '\0';
  }
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramRun,
    testing::Values(
        RunCase{"TwoParticipants",
                "A Ann Lee Dr\nA Bob Tan S 7\n",
                {{"Ann.Lee.txt",
                  "To: Dr Ann Lee,\n"
                  "Dear Dr Lee,\n"
                  "On behalf of the organising committee, I would like to confirm your attendance "
                  "to our conference. I wish\n"
                  "to kindly remind you the outstanding fee of $100.\n"
                  "\n"
                  "The organiser.\n"
                  "\n"},
                 {"Bob.Tan.txt",
                  "To: Mr/Ms Bob Tan, Student No. 7\n"
                  "Dear Mr/Ms Tan,\n"
                  "On behalf of the organising committee, I would like to confirm your attendance "
                  "to our conference. We\n"
                  "acknowledge the reception of the payment for your fees.\n"
                  "The organiser.\n"}},
                /*out=*/"",
                /*err=*/""},
        RunCase{"EmptyRegistration", "", {}, /*out=*/"", /*err=*/""},
        RunCase{"MarkedParticipantsGetNoLetter",
                "A Ann Lee Dr S\nA Bob Tan S 7\nS S\nA Cy Do Prof\n",
                {{"Cy.Do.txt", academicLetter("Prof", "Cy", "Do")}},
                /*out=*/"",
                /*err=*/""},
        RunCase{"PRecordsChangeNothing",
                "P A Ann Lee Dr P\nP\n",
                {{"Ann.Lee.txt", kAnnLee}},
                /*out=*/"",
                /*err=*/""},
        RunCase{"BadTagsWithLfLines",
                "x\nA Ann Lee Dr\n\ny a\n",
                {{"Ann.Lee.txt", kAnnLee}},
                /*out=*/"Error line #: 1\nError line #: 4\nError line #: 4\n",
                /*err=*/""},
        RunCase{"BadTagsWithCrLfLines",
                "x\r\nA Ann Lee Dr\r\n\r\ny\r\n",
                {{"Ann.Lee.txt", kAnnLee}},
                /*out=*/"Error line #: 1\nError line #: 4\n",
                /*err=*/""},
        RunCase{"BadTagsWithLoneCrLines",
                "x\rA Ann Lee Dr\r\ry\r",
                {{"Ann.Lee.txt", kAnnLee}},
                /*out=*/"Error line #: 1\nError line #: 4\n",
                /*err=*/""},
        RunCase{"RecordsSpanAndShareLines",
                "A\nAnn\nLee\nDr A Bob\nTan S\n7 A Cy Do Prof S\n",
                {{"Ann.Lee.txt", kAnnLee}, {"Bob.Tan.txt", kBobTan}},
                /*out=*/"",
                /*err=*/""},
        RunCase{"NumberWithGluedLetters",
                "A Bob Tan S 12abc\n",
                {{"Bob.Tan.txt", studentLetter("Bob", "Tan", "12")}},
                /*out=*/"Error line #: 1\n",
                /*err=*/""},
        RunCase{"MarkBeforeAnyParticipant",
                "\nS\nA Ann Lee Dr\n",
                {{"Ann.Lee.txt", kAnnLee}},
                /*out=*/"Error line #: 2\n",
                /*err=*/""},
        RunCase{"NumberGluedToA",
                "A Bob Tan S 7A Ann Lee Dr\n",
                {{"Ann.Lee.txt", kAnnLee}, {"Bob.Tan.txt", kBobTan}},
                /*out=*/"",
                /*err=*/""},
        RunCase{"UnreadableNumberKeepsReading",
                "A Bob Tan S A Ann Lee Dr\nA Cy Do S\n99999999999 A Di Fu S -",
                {{"Ann.Lee.txt", kAnnLee},
                 {"Bob.Tan.txt", studentLetter("Bob", "Tan", "-1")},
                 {"Cy.Do.txt", studentLetter("Cy", "Do", "-1")},
                 {"Di.Fu.txt", studentLetter("Di", "Fu", "-1")}},
                /*out=*/"Error line #: 1\nError line #: 2\nError line #: 3\n",
                /*err=*/""},
        RunCase{"RecordCutByEndOfInput",
                "A Ann Lee Dr\nA Zed",
                {{"Ann.Lee.txt", kAnnLee}, {"Zed..txt", academicLetter("", "Zed", "")}},
                /*out=*/"Error line #: 2\n",
                /*err=*/""},
        RunCase{"RefusedNamesGetNoFile",
                "A a/b Lee Dr A x Lee\\y Dr A C: x Dr A w* x Dr A q? x Dr "
                "A \"q x Dr A <q x Dr A >q x Dr A |q x Dr A t\x01 x Dr "
                "A participants.txt\0 x Dr A Ann Lee Dr\n"s,
                {{"Ann.Lee.txt", kAnnLee}},
                /*out=*/"",
                /*err=*/
                "Cannot write letter file: a/b.Lee.txt: the name holds a character that file names "
                "cannot hold\n"
                "Cannot write letter file: x.Lee\\y.txt: the name holds a character that file "
                "names cannot hold\n"
                "Cannot write letter file: C:.x.txt: the name holds a character that file names "
                "cannot hold\n"
                "Cannot write letter file: w*.x.txt: the name holds a character that file names "
                "cannot hold\n"
                "Cannot write letter file: q?.x.txt: the name holds a character that file names "
                "cannot hold\n"
                "Cannot write letter file: \"q.x.txt: the name holds a character that file names "
                "cannot hold\n"
                "Cannot write letter file: <q.x.txt: the name holds a character that file names "
                "cannot hold\n"
                "Cannot write letter file: >q.x.txt: the name holds a character that file names "
                "cannot hold\n"
                "Cannot write letter file: |q.x.txt: the name holds a character that file names "
                "cannot hold\n"
                "Cannot write letter file: t\\x01.x.txt: the name holds a character that file "
                "names cannot hold\n"
                "Cannot write letter file: participants.txt\\x00.x.txt: the name holds a character "
                "that file names cannot hold\n",
                /*prepared=*/{{Prepared::kDirectory, "a", ""}}},
        RunCase{"LetterThatCannotBeWritten",
                "A Bob Tan S 7 A Ann Lee Dr\n",
                {{"Ann.Lee.txt", kAnnLee}},
                /*out=*/"",
                /*err=*/"Cannot write letter file: Bob.Tan.txt: Is a directory\n",
                /*prepared=*/{{Prepared::kDirectory, "Bob.Tan.txt", ""}},
                Only::kNone,
                /*errOnWindows=*/"Cannot write letter file: Bob.Tan.txt: Access denied.\n"},
        RunCase{"NoRegistrationFile",
                std::nullopt,
                {},
                /*out=*/"",
                /*err=*/"Cannot open participants.txt: No such file or directory\n"},
        RunCase{"RegistrationIsADirectory",
                std::nullopt,
                {},
                /*out=*/"",
                /*err=*/"Cannot open participants.txt: Is a directory\n",
                /*prepared=*/{{Prepared::kDirectory, "participants.txt", ""}}},
        RunCase{"RegistrationIsNotARegularFile",
                std::nullopt,
                {},
                /*out=*/"",
                /*err=*/"Cannot open participants.txt: not a regular file\n",
                /*prepared=*/{{Prepared::kSymlink, "participants.txt", "/dev/null"}},
                Only::kLinux},
        RunCase{"UnreadableRegistration",
                std::nullopt,
                {},
                /*out=*/"",
                /*err=*/"Cannot open participants.txt: Permission denied\n",
                /*prepared=*/{{Prepared::kUnreadableFile, "participants.txt", "A Ann Lee Dr\n"}},
                Only::kLinux,
                /*errOnWindows=*/std::nullopt,
                /*asOrdinaryUser=*/true},
        RunCase{"ReadOnlyLetterIsKept",
                "A Ann Lee Dr A Bob Tan S 7\n",
                {{"Bob.Tan.txt", kBobTan}},
                /*out=*/"",
                /*err=*/"Cannot write letter file: Ann.Lee.txt: Permission denied\n",
                /*prepared=*/{{Prepared::kReadOnlyFile, "Ann.Lee.txt", "an earlier letter"}},
                Only::kLinux,
                /*errOnWindows=*/std::nullopt,
                /*asOrdinaryUser=*/true},
        RunCase{"FifoNamedLikeALetterHoldsNothingUp",
                "A Ann Lee Dr A Bob Tan S 7\n",
                {{"Bob.Tan.txt", kBobTan}},
                /*out=*/"",
                /*err=*/"Cannot write letter file: Ann.Lee.txt: No such device or address\n",
                /*prepared=*/{{Prepared::kFifo, "Ann.Lee.txt", ""}},
                Only::kLinux},
        RunCase{"NameTooLongForTheFileSystem",
                "A " + std::string(300, 'n') + " Lee Dr A Ann Lee Dr\n",
                {{"Ann.Lee.txt", kAnnLee}},
                /*out=*/"",
                /*err=*/"Cannot write letter file: " + std::string(300, 'n') +
                    ".Lee.txt: File name too long\n",
                /*prepared=*/{},
                Only::kNone,
                /*errOnWindows=*/"Cannot write letter file: " + std::string(300, 'n') +
                    ".Lee.txt: File not found.\n"},
        RunCase{"ByteOrderMarkIsSkipped",
                "\xEF\xBB\xBF"
                "A Ann Lee Dr\n",
                {{"Ann.Lee.txt", kAnnLee}},
                /*out=*/"",
                /*err=*/""},
        RunCase{"ExistingLetterIsReplaced",
                "A Ann Lee Dr\n",
                {{"Ann.Lee.txt", kAnnLee}},
                /*out=*/"",
                /*err=*/"",
                /*prepared=*/{{Prepared::kFile, "Ann.Lee.txt", std::string(2000, 'x')}}},
        RunCase{"LaterLetterOfTheSameNameWinsAndIsSaid",
                "A Ann Lee Dr A Ann Lee S 5 A Bob Tan Dr A Ann Lee Prof S\n",
                {{"Ann.Lee.txt", studentLetter("Ann", "Lee", "5")},
                 {"Bob.Tan.txt", academicLetter("Dr", "Bob", "Tan")}},
                /*out=*/"",
                /*err=*/"Letter file overwrites an earlier participant's letter: Ann.Lee.txt\n"},
        RunCase{"NamesDifferingInCaseAreTwoFilesOnLinux",
                "A Ann Lee Dr A ann lee S 5\n",
                {{"Ann.Lee.txt", kAnnLee}, {"ann.lee.txt", studentLetter("ann", "lee", "5")}},
                /*out=*/"",
                /*err=*/"",
                /*prepared=*/{},
                Only::kLinux},
        RunCase{"NamesDifferingInCaseAreOneFileOnWindows",
                "A Ann Lee Dr A ann lee S 5 A Jos\xC3\xA9 X Dr A JOS\xC3\x89 x S 6\n",
                {{"Ann.Lee.txt", studentLetter("ann", "lee", "5")},
                 {"Jos\xC3\xA9.X.txt", studentLetter("JOS\xC3\x89", "x", "6")}},
                /*out=*/"",
                /*err=*/
                "Letter file overwrites an earlier participant's letter: ann.lee.txt\n"
                "Letter file overwrites an earlier participant's letter: JOS\xC3\x89.x.txt\n",
                /*prepared=*/{},
                Only::kWindows},
        RunCase{
            "EveryDeviceNameIsRefusedOnWindows",
            "A CONIN$ x Dr A conout$ x Dr A COM\xC2\xB9 x Dr A lpt\xC2\xB3 x Dr A COM0 x Dr\n",
            {{"COM0.x.txt", academicLetter("Dr", "COM0", "x")}},
            /*out=*/"",
            /*err=*/
            "Cannot write letter file: CONIN$.x.txt: Windows reserves the name for a device\n"
            "Cannot write letter file: conout$.x.txt: Windows reserves the name for a device\n"
            "Cannot write letter file: COM\xC2\xB9.x.txt: Windows reserves the name for a device\n"
            "Cannot write letter file: lpt\xC2\xB3.x.txt: Windows reserves the name for a device\n",
            /*prepared=*/{},
            Only::kWindows},
        RunCase{"NotepadUnicodeIsReadAsItsText",
                *model::utf16File("A Jos\xC3\xA9 Lee Dr\r\nA Bob Tan S 7\r\nx\r\n", false),
                {{"Jos\xC3\xA9.Lee.txt", academicLetter("Dr", "Jos\xC3\xA9", "Lee")},
                 {"Bob.Tan.txt", kBobTan}},
                /*out=*/"Error line #: 3\n",
                /*err=*/""},
        RunCase{"NotepadUnicodeBigEndianIsReadAsItsText",
                *model::utf16File("A Jos\xC3\xA9 Lee Dr\r\nA Bob Tan S 7\r\nx\r\n", true),
                {{"Jos\xC3\xA9.Lee.txt", academicLetter("Dr", "Jos\xC3\xA9", "Lee")},
                 {"Bob.Tan.txt", kBobTan}},
                /*out=*/"Error line #: 3\n",
                /*err=*/""},
        RunCase{"ExcelUnicodeTextWithTabs",
                *model::utf16File("A\tAnn\tLee\tDr\r\nA\tBob\tTan\tS\t7\r\nP\t\t\t\r\n", false),
                {{"Ann.Lee.txt", kAnnLee}, {"Bob.Tan.txt", kBobTan}},
                /*out=*/"",
                /*err=*/""},
        RunCase{"PowerShellOutFile",
                *model::utf16File("A Ann Lee Dr\r\nS\r\nA Bob Tan S 7\r\n\r\nbad\r\n", false),
                {{"Bob.Tan.txt", kBobTan}},
                /*out=*/"Error line #: 5\n",
                /*err=*/""},
        RunCase{"UndecodableUnitsBecomeReplacementCharacters",
                // A lone leading surrogate in a name, then a final odd byte.
                "\xFF\xFE"
                "A\0 \0\x00\xD8x\0 \0L\0 \0D\0r\0 \0y"s,
                /*out=*/{{"\xEF\xBF\xBDx.L.txt", academicLetter("Dr", "\xEF\xBF\xBDx", "L")}},
                /*out=*/"Error line #: 1\n",
                /*err=*/""},
        RunCase{"DotsCarryIntoTheName",
                "A J. Roe Dr\n",
                {{"J..Roe.txt", academicLetter("Dr", "J.", "Roe")}},
                /*out=*/"",
                /*err=*/""},
        RunCase{"CtrlZIsAnOrdinaryByte",
                "A Ann Lee Dr\n\x1A\nA Bob Tan S 7\n",
                {{"Ann.Lee.txt", kAnnLee}, {"Bob.Tan.txt", kBobTan}},
                /*out=*/"Error line #: 2\n",
                /*err=*/""},
        RunCase{"Utf8NameKeepsItsBytes",
                "A Jos\xC3\xA9 Lee Dr\n",
                {{"Jos\xC3\xA9.Lee.txt", academicLetter("Dr", "Jos\xC3\xA9", "Lee")}},
                /*out=*/"",
                /*err=*/""},
        RunCase{"NoFinalLineEndAfterANumber",
                "A Ann Lee Dr\nA Bob Tan S 7",
                {{"Ann.Lee.txt", kAnnLee}, {"Bob.Tan.txt", kBobTan}},
                /*out=*/"",
                /*err=*/""},
        RunCase{"TenMegabyteToken",
                "A Ann Lee Dr\n" + hugeToken() + "\nA Bob Tan S 7\n",
                {{"Ann.Lee.txt", kAnnLee}, {"Bob.Tan.txt", kBobTan}},
                /*out=*/"Error line #: 2\n",
                /*err=*/""},
        RunCase{"HundredThousandBadTags",
                manyBadTags(false) + "A Ann Lee Dr",
                {{"Ann.Lee.txt", kAnnLee}},
                /*out=*/manyBadTags(true),
                /*err=*/""},
        RunCase{"BinaryGarbage",
                binaryGarbage() + "\nA Ann Lee Dr\n" + binaryGarbage(),
                {{"Ann.Lee.txt", kAnnLee}},
                /*out=*/"Error line #: 1\nError line #: 3\n",
                /*err=*/""},
        RunCase{"DeviceNamesAreOrdinaryOnLinux",
                "A NUL Lee Dr A com1 Lee Dr\n",
                {{"NUL.Lee.txt", academicLetter("Dr", "NUL", "Lee")},
                 {"com1.Lee.txt", academicLetter("Dr", "com1", "Lee")}},
                /*out=*/"",
                /*err=*/"",
                /*prepared=*/{},
                Only::kLinux},
        RunCase{"DeviceNamesAreRefusedOnWindows",
                "A NUL Lee Dr A com1 Lee Dr A Ann Lee Dr\n",
                {{"Ann.Lee.txt", kAnnLee}},
                /*out=*/"",
                /*err=*/
                "Cannot write letter file: NUL.Lee.txt: Windows reserves the name for a device\n"
                "Cannot write letter file: com1.Lee.txt: Windows reserves the name for a device\n",
                /*prepared=*/{},
                Only::kWindows},
        RunCase{"LetterIsWrittenThroughASymbolicLink",
                "A Ann Lee Dr\n",
                {{"Ann.Lee.txt", kAnnLee}},
                /*out=*/"",
                /*err=*/"",
                /*prepared=*/
                {{Prepared::kFile, "target.txt", ""},
                 {Prepared::kSymlink, "Ann.Lee.txt", "target.txt"}},
                Only::kLinux},
        RunCase{"FailedWriteIsReported",
                "A Bob Tan S 7 A Ann Lee Dr\n",
                {{"Ann.Lee.txt", kAnnLee}},
                /*out=*/"",
                /*err=*/"Cannot write letter file: Bob.Tan.txt: No space left on device\n",
                /*prepared=*/{{Prepared::kSymlink, "Bob.Tan.txt", "/dev/full"}},
                Only::kLinux}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
