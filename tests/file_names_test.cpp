/*
 * Pins down which file names are refused and in which words: by the rule for every system, by the
 * rules of Windows, and for a character that a folder's file system cannot hold. Tables of named
 * cases feed the parameterized tests, each row carrying a name and the answer wanted. The byte
 * rule is also swept over short names against a plain model written here, which shares its texts
 * with the first table. The Windows table runs twice, on UTF-16 and on UTF-8 pieces, so both ways
 * must agree. The other tests cover the length limit, look-alikes of participants.txt and the
 * wording of the refusals. No test here creates a file.
 */
#include "platform/file_names.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/refusal.h"
#include "support/hex_bytes.h"
#include "support/named_case.h"
#include "text/unicode.h"

namespace conference {
namespace {

struct NameCase : support::NamedCase {
  // A std::string and not a C string, so that the case with a NUL byte keeps what follows it.
  std::string fileName;
  std::string refusal;  // its text, or empty for a name that is taken
};

class FileNames : public testing::TestWithParam<NameCase> {};

TEST_P(FileNames, RefuseOnlyNamesUnsafeOnEverySystemEachForItsReason) {
  const std::error_code refused = platform::nameRefusal(GetParam().fileName);
  // A code of no error still has a message of its own, so a taken name is turned into the empty
  // text before comparing. The bytes are printed in hex since some cases hold control characters
  // or are not valid UTF-8.
  EXPECT_EQ(refused ? refused.message() : "", GetParam().refusal)
      << support::hexBytes(GetParam().fileName);
}

// These texts are compared word for word, by the table below and by the model in the sweep, so a
// message reworded in the platform code must be reworded here too.
const std::string kSlash = "the name holds \"/\", which would put the letter in another folder";
const std::string kNul = "the name holds a NUL byte";
const std::string kControl = "the name holds a control character";

// Names that only Windows refuses, such as "NUL.Lee.txt" and "C:.x.txt", are taken here and
// refused in the WindowsNames table further down. Some literals are split because a \x escape
// takes in every hex digit after it: "\x9B2J" would read the 2 as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileNames,
    testing::Values(NameCase{"Plain", "Ann.Lee.txt", ""}, NameCase{"EmptyNames", "..txt", ""},
                    NameCase{"InitialWithItsDot", "J..Roe.txt", ""},
                    NameCase{"Utf8", "Jos\xC3\xA9.Lee.txt", ""},
                    NameCase{"DeleteAndHighByte", "\x7F\xFF.txt", ""},
                    NameCase{"WindowsDevice", "NUL.Lee.txt", ""},
                    NameCase{"Backslash", "...\\...txt", ""}, NameCase{"Colon", "C:.x.txt", ""},
                    NameCase{"Star", "*.x.txt", ""}, NameCase{"QuestionMark", "?.x.txt", ""},
                    NameCase{"Quote", "\".x.txt", ""}, NameCase{"Less", "<.x.txt", ""},
                    NameCase{"Greater", ">.x.txt", ""}, NameCase{"Bar", "|.x.txt", ""},
                    NameCase{"Slash", "a/b.Lee.txt", kSlash},
                    NameCase{"SlashAfterAWildcard", "x?/y.txt", kSlash},
                    NameCase{"NulByte", std::string("participants.txt\0.x.txt", 23), kNul},
                    NameCase{"ControlCharacter", "\x1F.x.txt", kControl},
                    NameCase{"ControlCharacterBeforeASlash", "a\tb/.x.txt", kControl},
                    // U+009B is CSI, which a terminal obeys.
                    NameCase{"C1Control",
                             "Ann\xC2\x9B"
                             "2J.Lee.txt",
                             kControl},
                    NameCase{"FirstC1Control", "\xC2\x80.x.txt", kControl},
                    NameCase{"LastC1Control", "x.\xC2\x9F", kControl},
                    NameCase{"C1ControlBeforeASlash", "\xC2\x9B/.txt", kControl},
                    NameCase{"LeadByteBeforeASlash", "\xC2/.txt", kSlash},
                    NameCase{"NoBreakSpaceAndUCircumflex", "\xC2\xA0\xC3\x9B.txt", ""},
                    NameCase{"LoneLeadByte", "x.txt\xC2", ""},
                    // Printable in the Windows code pages.
                    NameCase{"LoneHighBytes",
                             "\x93"
                             "Ann\x94.\x80\x9F.txt",
                             ""}),
    support::caseName);

// The filter must let through no name that the rule refuses, for every
// byte and for every C1 control's pair of bytes, wherever they stand; and
// the two together say the rule's reason.
TEST(FileNames, FilterPassesEveryNameThatTheRuleRefuses) {
  // The rule restated one byte at a time, so the first refused byte from the left gives the
  // reason: "a\tb/" is refused for its control character, not its slash. 0xC2 is refused only with
  // a second byte from 0x80 to 0x9F, the UTF-8 form of U+0080 to U+009F. Before any other byte it
  // is passed over and the scan goes on, so "\xC2/" is refused for its slash.
  const auto expected = [](const std::string& name) -> std::string {
    for (std::size_t i = 0; i < name.size(); ++i) {
      // Where char is signed, 0xA0 would be -96 and pass for a control character below 0x20, so
      // the comparisons need the unsigned value.
      const auto byte = static_cast<unsigned char>(name[i]);
      if (byte == '/') return kSlash;
      if (byte == 0) return kNul;
      if (byte < 0x20) return kControl;
      if (byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
          static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
        return kControl;
      }
    }
    return "";
  };
  // Ties three functions together: nameRuleRefusal() must match the model, nameRefusal() must give
  // the very same code, and mayBeRefused() must say yes wherever the rule refuses. The last is
  // held to that one direction only, so a yes for a name that the rule takes fails nothing.
  const auto check = [&](const std::string& name) {
    const std::error_code rule = platform::nameRuleRefusal(name);
    const std::error_code whole = platform::nameRefusal(name);
    EXPECT_EQ(rule ? rule.message() : "", expected(name)) << support::hexBytes(name);
    EXPECT_EQ(whole, rule) << support::hexBytes(name);
    if (rule) {
      EXPECT_TRUE(platform::mayBeRefused(name)) << support::hexBytes(name);
    }
  };
  // Sizes up to 24 span three groups of eight and each shorter remainder, so a byte lands at every
  // place of a group and of a tail.
  for (std::size_t size = 1; size <= 24; ++size) {
    const std::string plain(size, 'a');
    for (std::size_t at = 0; at < size; ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string name = plain;
        name[at] = static_cast<char>(byte);
        check(name);
        // The last place has no room for a pair. A lone 0xC2 there has already been checked as the
        // single byte 194.
        if (at + 1 == size) continue;
        name[at] = '\xC2';
        name[at + 1] = static_cast<char>(byte);
        check(name);
      }
    }
  }
}

// The bytes are checked eight at a time: each refused byte is found
// wherever it stands in a name of any length, and high bytes are no
// refused ones.
TEST(FileNames, FindARefusedByteWhereverItStands) {
  for (std::size_t size = 1; size <= 24; ++size) {
    // The filling 0xA0 has its top bit set but is never half of a C1 control, since no 0xC2 stands
    // before it. The plain name must therefore be taken at every size, and a refusal further down
    // can come only from the byte put in.
    const std::string plain(size, '\xA0');
    EXPECT_FALSE(platform::nameRefusal(plain)) << size;
    for (std::size_t at = 0; at < size; ++at) {
      // One byte for each of the three reasons. 0x1F is the highest of the control characters
      // below the blank, and so the edge of that range.
      for (const auto& [byte, reason] :
           {std::pair{'/', kSlash}, std::pair{'\x1F', kControl}, std::pair{'\0', kNul}}) {
        std::string name = plain;
        name[at] = byte;
        EXPECT_EQ(platform::nameRefusal(name).message(), reason) << size << " " << at;
      }
    }
  }
}

struct DeviceCase : support::NamedCase {
  std::u16string fileName;
  bool reserved;
};

class WindowsDeviceNames : public testing::TestWithParam<DeviceCase> {};

TEST_P(WindowsDeviceNames, AreReservedBeforeTheFirstDotInAnyCase) {
  EXPECT_EQ(platform::isReservedDeviceName(GetParam().fileName), GetParam().reserved);
}

// Only the part before the first dot counts, and it must match a device as a whole: "Ann.NUL.txt"
// is judged by "Ann", and "COM10.x.txt" by "COM10", which is not COM1. After COM or LPT a 0 makes
// no device. The superscripts one, two and three count as digits there, while superscript four
// does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsDeviceNames,
    testing::Values(
        DeviceCase{"Nul", u"NUL.Lee.txt", true}, DeviceCase{"LowerCase", u"con.Lee.txt", true},
        DeviceCase{"MixedCase", u"Prn.x.txt", true}, DeviceCase{"WithoutADot", u"aux", true},
        DeviceCase{"Com1", u"Com1.Lee.txt", true}, DeviceCase{"Lpt9", u"LPT9.Lee.txt", true},
        DeviceCase{"Com0", u"COM0.Lee.txt", false},
        DeviceCase{"LongerThanADevice", u"CONX.Lee.txt", false},
        DeviceCase{"DeviceAfterTheFirstDot", u"Ann.NUL.txt", false},
        DeviceCase{"Com10", u"COM10.x.txt", false},
        DeviceCase{"EmptyBeforeTheDot", u"..txt", false},
        DeviceCase{"ShorterThanADevice", u"NU.txt", false},
        DeviceCase{"ConsoleInput", u"CONIN$.x.txt", true},
        DeviceCase{"ConsoleOutputInLowerCase", u"conout$.x.txt", true},
        DeviceCase{"ConsoleOutputWithoutItsDollar", u"CONOUT.x.txt", false},
        DeviceCase{"ComSuperscriptOne", u"COM\u00B9.Jos.txt", true},
        DeviceCase{"LptSuperscriptThree", u"lpt\u00B3.x.txt", true},
        DeviceCase{"LptSuperscriptTwoWithoutADot", u"LPT\u00B2", true},
        DeviceCase{"ComSuperscriptFour", u"COM\u2074.x.txt", false},
        DeviceCase{"Lpt0", u"LPT0.x.txt", false}),
    support::caseName);

struct UnheldCase : support::NamedCase {
  const char* fileName;
  std::errc failure;
  // The code wanted back: the failure itself when the system's words are to stay, else the refusal
  // for the character at fault.
  std::error_code reason;
};

class UnheldNames : public testing::TestWithParam<UnheldCase> {};

// A create that fails as a folder's file system fails for a character that
// it cannot hold is said to be for that character; any other keeps the
// system's own words.
TEST_P(UnheldNames, AreSaidByTheCharacterOnlyForTheFileSystemsFailures) {
  const UnheldCase& c = GetParam();
  // Error codes are equal only when both category and value are, so a failure that is kept must
  // come back as the same code and not merely with a similar message.
  EXPECT_EQ(platform::unheldNameRefusal(c.fileName, std::make_error_code(c.failure)), c.reason);
}

const std::error_code kNoSuchFile = std::make_error_code(std::errc::no_such_file_or_directory);
const std::error_code kDenied = std::make_error_code(std::errc::permission_denied);

// The name and the failure must both fit. "a:b.c.txt" with no_such_file_or_directory is put down
// to its colon, but with permission_denied it keeps its failure, and "Ann.Lee.txt" keeps its own
// for want of such a character. operation_not_permitted is a different value from
// permission_denied and does count. Of several characters the leftmost is named, as '?' in
// "a?b*c.txt".
INSTANTIATE_TEST_SUITE_P(
    Cases, UnheldNames,
    testing::Values(UnheldCase{"ColonOnExfat", "a:b.c.txt", std::errc::no_such_file_or_directory,
                               platform::unheldCharacterRefusal(':')},
                    UnheldCase{"FirstOfSeveral", "a?b*c.txt", std::errc::invalid_argument,
                               platform::unheldCharacterRefusal('?')},
                    UnheldCase{"BackslashOnFuseFat", "a\\b.txt", std::errc::operation_not_permitted,
                               platform::unheldCharacterRefusal('\\')},
                    UnheldCase{"EachOfThem", "\"<>|.txt", std::errc::invalid_argument,
                               platform::unheldCharacterRefusal('"')},
                    UnheldCase{"PlainNameKeepsTheSystemsWords", "Ann.Lee.txt",
                               std::errc::no_such_file_or_directory, kNoSuchFile},
                    UnheldCase{"OtherFailureKeepsTheSystemsWords", "a:b.c.txt",
                               std::errc::permission_denied, kDenied}),
    support::caseName);

TEST(UnheldNames, SayWhichCharacter) {
  EXPECT_EQ(platform::unheldCharacterRefusal(':').message(),
            "the file system here cannot hold ':' in a name");
  // The standard library calls this same make_error_code() wherever a platform::Refusal is turned
  // into a std::error_code, as in the table below.
  EXPECT_EQ(platform::make_error_code(platform::Refusal::kReadOnly).message(),
            "the file is read-only");
}

struct WideCase : support::NamedCase {
  std::u16string wide;
  // A default code, written {} in the table, stands for a name that is taken.
  std::error_code refusal;
};

class WindowsNames : public testing::TestWithParam<WideCase> {};

TEST_P(WindowsNames, AreRefusedByTheirCharacters) {
  EXPECT_EQ(platform::windowsNameRefusal(GetParam().wide), GetParam().refusal);
}

// The leftmost refused character gives the reason, '*' for "a*?.txt". The slash, the backslash,
// NUL and the control characters have refusals of their own, while the others share one that is
// made for the character. The length 23 counts the name with its NUL, 16 + 1 + 6; without it the
// string would end at "participants.txt".
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsNames,
    testing::Values(
        WideCase{"Plain", u"Ann.Lee.txt", {}},
        // Their second bytes in code page 932 or 950 are those of \ and |.
        WideCase{"Japanese", u"\u80FD\u767B.\u592A\u90CE.txt", {}},
        WideCase{"Katakana", u"\u30BD\u30CB\u30FC.\u8868.txt", {}},
        WideCase{"Chinese", u"\u8A31.\u529F.txt", {}},
        WideCase{"Cyrillic", u"\u0418\u0432\u0430\u043D.txt", {}},
        WideCase{"Delete", u"a\u007F.x.txt", {}},
        WideCase{"FullwidthBackslash", u"a\uFF3C.x.txt", {}},
        WideCase{"Backslash", u"a\\b.txt", platform::Refusal::kBackslash},
        WideCase{"Bar", u"a|b.txt", platform::windowsCharacterRefusal('|')},
        WideCase{"Slash", u"a/b.txt", platform::Refusal::kSlash},
        WideCase{"Colon", u"C:.x.txt", platform::windowsCharacterRefusal(':')},
        WideCase{"Wildcards", u"a*?.txt", platform::windowsCharacterRefusal('*')},
        WideCase{"Quotes", u"\"<>.txt", platform::windowsCharacterRefusal('"')},
        WideCase{"Nul", std::u16string(u"participants.txt\0.x.txt", 23),
                 platform::Refusal::kNulByte},
        WideCase{"Control", u"t\u001F.x.txt", platform::Refusal::kControlCharacter},
        WideCase{"Device", u"con.Lee.txt", platform::Refusal::kDeviceName},
        WideCase{"DeviceWithSuperscript", u"LPT\u00B2.x.txt", platform::Refusal::kDeviceName},
        // Seven characters, the longest of the devices, before a name too
        // long for any folder: a device all the same.
        WideCase{"ConsoleOutputBeforeALongName", u"CONOUT$." + std::u16string(300, u'n') + u".txt",
                 platform::Refusal::kDeviceName},
        WideCase{"C1Controls", u"a\u009B.\u0080.txt", platform::Refusal::kControlCharacter},
        WideCase{"LastC1Control", u"a\u009F.txt", platform::Refusal::kControlCharacter},
        // What 0x93 and 0xA0 are in code page 1252.
        WideCase{"QuotationMarkAndNoBreakSpace", u"\u201Ca\u00A0.txt", {}}),
    support::caseName);

// Judged on the UTF-8 bytes, pieces by pieces, a name gets the reason that
// its UTF-16 form gets.
TEST_P(WindowsNames, GetTheSameReasonByTheirUtf8Pieces) {
  const std::u16string& wide = GetParam().wide;
  std::string utf8;
  // Encoding unit by unit is right only while no case holds a surrogate, as none does now: a pair
  // would first have to be joined into one character. Units outside the surrogates take at most
  // three bytes, so four are room enough.
  for (const char16_t unit : wide) {
    char bytes[4];
    utf8.append(bytes, appendUtf8(unit, bytes));
  }
  const std::size_t dot = utf8.find('.');
  const std::string_view all(utf8);
  EXPECT_EQ(platform::windowsNameRefusal({all}), GetParam().refusal);
  // The cut parts a device name from the dot that ends it: "con" and ".Lee.txt" must still be
  // refused as a device. Without the test for npos, substr() would throw for a case that has no
  // dot.
  if (dot != std::string::npos) {
    EXPECT_EQ(platform::windowsNameRefusal({all.substr(0, dot), all.substr(dot)}),
              GetParam().refusal);
  }
}

// The length rule counts what the platform's folders count, bytes on POSIX
// and UTF-16 units on Windows (where é is one unit of two bytes): a name of
// exactly the most is taken, one more is too long.
TEST(LongNameRule, TakesANameOfExactlyTheMost) {
#ifdef _WIN32
  const std::string unit = "\xC3\xA9";
#else
  const std::string unit = "n";
#endif
  constexpr std::size_t kMost = 255;
  std::string first;
  // The 8 are ".", "Lee" and ".txt", 1 + 3 + 4, so 247 units make exactly 255 and one more makes
  // 256. On Windows the 247 take 494 bytes, 502 with the rest, so a rule that counted bytes there
  // would wrongly refuse the first name.
  for (std::size_t i = 0; i < kMost - 8; ++i) first += unit;
  EXPECT_EQ(platform::longNameRefusal({first, ".", "Lee", ".txt"}, kMost), std::error_code());
  first += unit;
  const std::error_code refused = platform::longNameRefusal({first, ".", "Lee", ".txt"}, kMost);
  EXPECT_TRUE(refused);
  // A name that is too long is reported under another category than the refusals, so callers
  // cannot expect a platform::Refusal for it.
  EXPECT_NE(refused.category(), platform::refusalCategory()) << refused.message();
}

struct LookAlikeCase : support::NamedCase {
  std::string file;
  bool lookAlike;
};

class LookAlikes : public testing::TestWithParam<LookAlikeCase> {};

TEST_P(LookAlikes, DifferOnlyInCaseOrByOneMoreExtension) {
  EXPECT_EQ(platform::isLookAlike(GetParam().file, "participants.txt"), GetParam().lookAlike);
}

// Apart from the case of ASCII letters, a look-alike adds one dot and at least one byte with no
// further dot. So "participants.txt.1" is one, but "participants.txt." adds nothing after its dot,
// and "participants.txt.old.bak" and "participants.txt..txt" have a dot too many. The exact name
// is not a look-alike of itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, LookAlikes,
    testing::Values(LookAlikeCase{"ExtraExtension", "participants.txt.txt", true},
                    LookAlikeCase{"Backup", "participants.txt.bak", true},
                    LookAlikeCase{"OtherCase", "Participants.TXT", true},
                    LookAlikeCase{"OtherCaseAndExtension", "PARTICIPANTS.txt.Txt", true},
                    LookAlikeCase{"Utf8Extension", "participants.txt.\xC3\xA9t\xC3\xA9", true},
                    LookAlikeCase{"OneByteExtension", "participants.txt.1", true},
                    LookAlikeCase{"TheNameItself", "participants.txt", false},
                    LookAlikeCase{"EmptyExtension", "participants.txt.", false},
                    LookAlikeCase{"TwoMoreExtensions", "participants.txt.old.bak", false},
                    LookAlikeCase{"TwoDots", "participants.txt..txt", false},
                    LookAlikeCase{"NoDot", "participants.txtx", false},
                    LookAlikeCase{"ExtensionCut", "participants.tx", false},
                    LookAlikeCase{"OtherStem", "participant.txt", false},
                    LookAlikeCase{"Prefixed", "old participants.txt", false},
                    LookAlikeCase{"Blank", "participants.txt ", false},
                    // Only ASCII letters fold: a dotless i is no i.
                    LookAlikeCase{"DotlessI", "partic\xC4\xB1pants.txt", false},
                    LookAlikeCase{"Empty", "", false}),
    support::caseName);

TEST(LookAlikes, TheFirstInByteOrderIsNamed) {
  const std::vector<std::string> names = {"participants.txt.txt", "Ann.Lee.txt",
                                          "participants.txt.bak", "participants.txt.old.bak",
                                          "\xC3\xA9.txt",         "Participants.txt.\xC3\xA9"};
  // Three of the six names are look-alikes. 'P' (0x50) sorts before 'p' (0x70), so the last in the
  // list is the answer whatever the order given. "Ann.Lee.txt" would sort earlier still, but is no
  // look-alike.
  EXPECT_EQ(platform::firstLookAlike(names, "participants.txt"), "Participants.txt.\xC3\xA9");
  // Bytes from 0x80 sort after ASCII, as unsigned bytes do.
  EXPECT_EQ(platform::firstLookAlike({"participants.txt.\xC3\xA9", "participants.txt.z"},
                                     "participants.txt"),
            "participants.txt.z");
  // The right name beside an unrelated one gives no look-alike, and neither does an empty list.
  EXPECT_EQ(platform::firstLookAlike({"Ann.Lee.txt", "participants.txt"}, "participants.txt"), "");
  EXPECT_EQ(platform::firstLookAlike({}, "participants.txt"), "");
}

// Each refusal says its own reason, naming the character it is for.
TEST(Refusals, SayTheirOwnReasons) {
  // The reason is the one given for a slash, since on Windows a backslash separates folders as
  // well. Unescaped, the message quotes a single backslash.
  EXPECT_EQ(std::error_code(platform::Refusal::kBackslash).message(),
            "the name holds \"\\\", which would put the letter in another folder");
  EXPECT_EQ(platform::windowsCharacterRefusal('?').message(),
            "Windows file names cannot hold \"?\"");
  EXPECT_EQ(platform::windowsCharacterRefusal('<').message(),
            "Windows file names cannot hold \"<\"");
  EXPECT_EQ(std::error_code(platform::Refusal::kDeviceName).message(),
            "Windows reserves the name for a device");
}

}  // namespace
}  // namespace conference
