#ifndef CONFERENCE_LETTERS_TESTS_SUPPORT_SKIPPED_TEST_LOG_H_
#define CONFERENCE_LETTERS_TESTS_SUPPORT_SKIPPED_TEST_LOG_H_

namespace support {

// The environment variable that names the file of skipped tests.
inline constexpr char kSkippedTestLogVariable[] = "CONFERENCE_LETTERS_SKIPPED_LOG";

// Has every test of this run that skips append one line "SUITE.NAME<tab>REASON"
// to the file that kSkippedTestLogVariable names, its reason on one line, so
// that the test command can say after the run why each test was skipped
// (ctest shows only that it was). Does nothing when the variable is unset.
// Call once, after testing::InitGoogleTest() and before RUN_ALL_TESTS();
// GoogleTest owns the listener it installs.
void logSkippedTests();

}  // namespace support

#endif  // CONFERENCE_LETTERS_TESTS_SUPPORT_SKIPPED_TEST_LOG_H_
