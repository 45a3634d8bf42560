// Runs the Windows build under Wine with the system's ANSI code page set
// through the locale, as on Japanese, Taiwanese or Russian Windows, on
// registration files saved in that code page, as Notepad's "ANSI" saves
// them there.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "program_under_test.h"
#include "support/named_case.h"
#include "support/registration_model.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

struct CodePageCase : support::NamedCase {
  const char* locale;    // whose ANSI code page Wine takes
  const char* encoding;  // that code page, as iconv names it
  std::string text;      // the registration, in UTF-8
};

class CodePages : public testing::TestWithParam<CodePageCase> {
 protected:
  void SetUp() override {
    if (!program.targetsWindows()) GTEST_SKIP() << "for the Windows build";
    const RunResult locales = run({"locale", "-a"});
    const std::string wanted = GetParam().locale;
    // locale -a shows ja_JP.UTF-8 as ja_JP.utf8.
    const std::string shown = wanted.substr(0, wanted.find('.')) + ".utf8";
    if (locales.out.find(shown) == std::string::npos) {
      GTEST_SKIP() << "the locale " << wanted << " is not on this machine (localedef makes it)";
    }
  }

  // Runs a host command in the capture folder.
  RunResult run(std::vector<std::string> argv) const {
    const ChildUsage usage =
        runChild(std::move(argv), scratch.capture(), scratch.capture() / "host-out",
                 scratch.capture() / "host-err");
    RunResult result;
    result.exitStatus = usage.exitStatus;
    result.out = readFile(scratch.capture() / "host-out");
    return result;
  }

  // text, in UTF-8, in the case's code page.
  std::string encoded(const std::string& text) const {
    writeFile(scratch.capture() / "utf8", text);
    const RunResult converted = run(
        {"iconv", "-f", "UTF-8", "-t", GetParam().encoding, (scratch.capture() / "utf8").string()});
    EXPECT_EQ(converted.exitStatus, 0) << "iconv cannot write " << GetParam().encoding;
    return converted.out;
  }

  const ProgramUnderTest& program = ProgramUnderTest::get();
  ScratchFolder scratch;
};

// Letters under the names Windows shows, which Wine keeps in UTF-8; their
// text, and the messages, in the code page of the registration.
TEST_P(CodePages, NamesAreReadAsCharactersOfTheCodePage) {
  const CodePageCase& c = GetParam();
  const std::string registration = encoded(c.text);
  writeFile(scratch.run() / "participants.txt", registration);
  ChildSetup setup;
  setup.environment = {std::string("LANG=") + c.locale, std::string("LC_ALL=") + c.locale};
  const RunResult result = program.runIn(scratch.run(), scratch.capture(), setup);

  // The same registration in UTF-8 gives the same letters, by the same
  // rules: every name here is refused or not by its ASCII characters alone.
  const model::Letters letters = model::letters(model::read(c.text), true);
  std::map<std::string, std::string> expected{{"participants.txt", registration}};
  for (const auto& [name, text] : letters.files)
    expected[name] = program.withLineEnds(encoded(text));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, program.withLineEnds(encoded(letters.errors)));
  EXPECT_EQ(listTree(scratch.run()), expected);
}

// On the console the same lines show the names as their characters.
TEST_P(CodePages, MessagesShowAsTextOnTheConsole) {
  const CodePageCase& c = GetParam();
  writeFile(scratch.run() / "participants.txt", encoded(c.text));
  ChildSetup setup;
  setup.environment = {std::string("LANG=") + c.locale, std::string("LC_ALL=") + c.locale};
  setup.output = ChildSetup::Output::kTerminal;
  const fs::path shownPath = scratch.capture() / "shown";
  EXPECT_EQ(program.runIn(scratch.run(), scratch.capture(), setup, shownPath).exitStatus, 0);
  const std::string shown = readFile(shownPath);
  const std::string errors = model::letters(model::read(c.text), true).errors;
  ASSERT_NE(errors, "") << "a case with nothing to show";
  // Each line up to the end of its name: the console wraps what is longer.
  for (std::size_t start = 0, end; (end = errors.find(".txt", start)) != std::string::npos;
       start = errors.find('\n', end) + 1) {
    EXPECT_NE(shown.find(errors.substr(start, end + 4 - start)), std::string::npos) << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CodePages,
                         testing::Values(
                             // In Shift-JIS, the second bytes of 能, 表, ソ, 十, 申, 予 and 構 are
                             // that of \; a real \ or | is still refused.
                             CodePageCase{
                                 "Japanese932", "ja_JP.UTF-8", "CP932",
                                 "A 能登 太郎 Dr\nA ソニー 表 S 7\nA 十河 申 Dr\nA 予定 構 Prof\n"
                                 "A 能登 太郎 Prof\nA a\\b c Dr\nA x|y z Dr\n"},
                             // In Big5, the second bytes of 許 and 功 are that of \.
                             CodePageCase{"TraditionalChinese950", "zh_TW.UTF-8", "BIG5",
                                          "A 許 功 Dr\nA 許 x S 4\nA 許 功 Prof\n"},
                             CodePageCase{"Cyrillic1251", "ru_RU.UTF-8", "CP1251",
                                          "A Иван Петров Dr\nA Ольга Ю S 5\nA Иван Петров Prof\n"}),
                         support::caseName);

}  // namespace
}  // namespace e2e
