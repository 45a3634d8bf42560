#include "platform/file_names.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/refusal.h"
#include "platform/unicode.h"
#include "support/hex_bytes.h"
#include "support/named_case.h"

namespace conference {
namespace {

struct NameCase {
  std::string name;
  std::string refusal;  // its text, or empty for a name that is taken
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << support::hexBytes(c.name); }

class FileNames : public testing::TestWithParam<NameCase> {};

TEST_P(FileNames, RefuseOnlyNamesUnsafeOnEverySystemEachForItsReason) {
  const std::error_code refused = platform::nameRefusal(GetParam().name);
  EXPECT_EQ(refused ? refused.message() : "", GetParam().refusal);
}

const std::string kSlash = "the name holds \"/\", which would put the letter in another folder";
const std::string kNul = "the name holds a NUL byte";
const std::string kControl = "the name holds a control character";

INSTANTIATE_TEST_SUITE_P(
    Cases, FileNames,
    testing::Values(NameCase{"Ann.Lee.txt", ""}, NameCase{"..txt", ""}, NameCase{"J..Roe.txt", ""},
                    NameCase{"Jos\xC3\xA9.Lee.txt", ""}, NameCase{"\x7F\xFF.txt", ""},
                    NameCase{"NUL.Lee.txt", ""}, NameCase{"...\\...txt", ""},
                    NameCase{"C:.x.txt", ""}, NameCase{"*.x.txt", ""}, NameCase{"?.x.txt", ""},
                    NameCase{"\".x.txt", ""}, NameCase{"<.x.txt", ""}, NameCase{">.x.txt", ""},
                    NameCase{"|.x.txt", ""}, NameCase{"a/b.Lee.txt", kSlash},
                    NameCase{"x?/y.txt", kSlash},
                    NameCase{std::string("participants.txt\0.x.txt", 23), kNul},
                    NameCase{"\x1F.x.txt", kControl}, NameCase{"a\tb/.x.txt", kControl},
                    // C1 controls in UTF-8; U+009B is CSI, which a terminal obeys.
                    NameCase{"Ann\xC2\x9B"
                             "2J.Lee.txt",
                             kControl},
                    NameCase{"\xC2\x80.x.txt", kControl}, NameCase{"x.\xC2\x9F", kControl},
                    NameCase{"\xC2\x9B/.txt", kControl}, NameCase{"\xC2/.txt", kSlash},
                    // Not C1 controls: no-break space, U+00DB, a lone lead byte,
                    // and lone bytes 0x80 to 0x9F (printable in Windows code pages).
                    NameCase{"\xC2\xA0\xC3\x9B.txt", ""}, NameCase{"x.txt\xC2", ""},
                    NameCase{"\x93" "Ann\x94.\x80\x9F.txt", ""}));

// The filter must let through no name that the rule refuses, for every
// byte and for every C1 control's pair of bytes, wherever they stand; and
// the two together say the rule's reason.
TEST(FileNames, FilterPassesEveryNameThatTheRuleRefuses) {
  const auto expected = [](const std::string& name) -> std::string {
    for (std::size_t i = 0; i < name.size(); ++i) {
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
  const auto check = [&](const std::string& name) {
    const std::error_code rule = platform::nameRuleRefusal(name);
    const std::error_code whole = platform::nameRefusal(name);
    EXPECT_EQ(rule ? rule.message() : "", expected(name)) << support::hexBytes(name);
    EXPECT_EQ(whole, rule) << support::hexBytes(name);
    if (rule) {
      EXPECT_TRUE(platform::mayBeRefused(name)) << support::hexBytes(name);
    }
  };
  for (std::size_t size = 1; size <= 24; ++size) {
    const std::string plain(size, 'a');
    for (std::size_t at = 0; at < size; ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string name = plain;
        name[at] = static_cast<char>(byte);
        check(name);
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
    const std::string plain(size, '\xA0');
    EXPECT_FALSE(platform::nameRefusal(plain)) << size;
    for (std::size_t at = 0; at < size; ++at) {
      for (const auto& [byte, reason] :
           {std::pair{'/', kSlash}, std::pair{'\x1F', kControl}, std::pair{'\0', kNul}}) {
        std::string name = plain;
        name[at] = byte;
        EXPECT_EQ(platform::nameRefusal(name).message(), reason) << size << " " << at;
      }
    }
  }
}

struct DeviceCase {
  std::u16string name;
  bool reserved;
};

void PrintTo(const DeviceCase& c, std::ostream* os) {
  for (const char16_t unit : c.name) *os << std::hex << static_cast<unsigned>(unit) << ' ';
}

class WindowsDeviceNames : public testing::TestWithParam<DeviceCase> {};

TEST_P(WindowsDeviceNames, AreReservedBeforeTheFirstDotInAnyCase) {
  EXPECT_EQ(platform::isReservedDeviceName(GetParam().name), GetParam().reserved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsDeviceNames,
    testing::Values(DeviceCase{u"NUL.Lee.txt", true}, DeviceCase{u"con.Lee.txt", true},
                    DeviceCase{u"Prn.x.txt", true}, DeviceCase{u"aux", true},
                    DeviceCase{u"Com1.Lee.txt", true}, DeviceCase{u"LPT9.Lee.txt", true},
                    DeviceCase{u"COM0.Lee.txt", false}, DeviceCase{u"CONX.Lee.txt", false},
                    DeviceCase{u"Ann.NUL.txt", false}, DeviceCase{u"COM10.x.txt", false},
                    DeviceCase{u"..txt", false}, DeviceCase{u"NU.txt", false},
                    DeviceCase{u"CONIN$.x.txt", true}, DeviceCase{u"conout$.x.txt", true},
                    DeviceCase{u"CONOUT.x.txt", false}, DeviceCase{u"COM\u00B9.Jos.txt", true},
                    DeviceCase{u"lpt\u00B3.x.txt", true}, DeviceCase{u"LPT\u00B2", true},
                    DeviceCase{u"COM\u2074.x.txt", false}, DeviceCase{u"LPT0.x.txt", false}));

struct WideCase : support::NamedCase {
  std::u16string wide;
  std::error_code refusal;
};

class WindowsNames : public testing::TestWithParam<WideCase> {};

TEST_P(WindowsNames, AreRefusedByTheirCharacters) {
  EXPECT_EQ(platform::windowsNameRefusal(GetParam().wide), GetParam().refusal);
}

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
  for (const char16_t unit : wide) {
    char bytes[4];
    utf8.append(bytes, platform::appendUtf8(unit, bytes));
  }
  const std::size_t dot = utf8.find('.');
  const std::string_view all(utf8);
  EXPECT_EQ(platform::windowsNameRefusal({all}), GetParam().refusal);
  if (dot != std::string::npos) {
    EXPECT_EQ(platform::windowsNameRefusal({all.substr(0, dot), all.substr(dot)}),
              GetParam().refusal);
  }
}

struct LookAlikeCase : support::NamedCase {
  std::string file;
  bool lookAlike;
};

class LookAlikes : public testing::TestWithParam<LookAlikeCase> {};

TEST_P(LookAlikes, DifferOnlyInCaseOrByOneMoreExtension) {
  EXPECT_EQ(platform::isLookAlike(GetParam().file, "participants.txt"), GetParam().lookAlike);
}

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
  EXPECT_EQ(platform::firstLookAlike(names, "participants.txt"), "Participants.txt.\xC3\xA9");
  // Bytes from 0x80 sort after ASCII, as unsigned bytes do.
  EXPECT_EQ(platform::firstLookAlike({"participants.txt.\xC3\xA9", "participants.txt.z"},
                                     "participants.txt"),
            "participants.txt.z");
  EXPECT_EQ(platform::firstLookAlike({"Ann.Lee.txt", "participants.txt"}, "participants.txt"), "");
  EXPECT_EQ(platform::firstLookAlike({}, "participants.txt"), "");
}

// Each refusal says its own reason, naming the character it is for.
TEST(Refusals, SayTheirOwnReasons) {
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
