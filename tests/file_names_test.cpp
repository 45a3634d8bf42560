#include "platform/file_names.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/hex_bytes.h"

namespace conference {
namespace {

struct NameCase {
  std::string name;
  bool allowed;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << support::hexBytes(c.name); }

class FileNames : public testing::TestWithParam<NameCase> {};

TEST_P(FileNames, RefusesNamesThatLeaveTheFolderOrNameAnotherFile) {
  EXPECT_EQ(platform::isAllowedFileName(GetParam().name), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileNames,
    testing::Values(NameCase{"Ann.Lee.txt", true}, NameCase{"..txt", true},
                    NameCase{"J..Roe.txt", true}, NameCase{"Jos\xC3\xA9.Lee.txt", true},
                    NameCase{"\x7F\xFF.txt", true}, NameCase{"NUL.Lee.txt", true},
                    NameCase{"a/b.Lee.txt", false}, NameCase{"...\\...txt", false},
                    NameCase{"C:.x.txt", false}, NameCase{"*.x.txt", false},
                    NameCase{"?.x.txt", false}, NameCase{"\".x.txt", false},
                    NameCase{"<.x.txt", false}, NameCase{">.x.txt", false},
                    NameCase{"|.x.txt", false},
                    NameCase{std::string("participants.txt\0.x.txt", 23), false},
                    NameCase{"\x1F.x.txt", false}, NameCase{"a\tb.x.txt", false}));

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

}  // namespace
}  // namespace conference
