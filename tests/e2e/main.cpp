/*
 * Runs the end-to-end tests once the command line has configured their program.
 */
#include <gtest/gtest.h>

#include "program_under_test.h"
#include "support/skipped_test_log.h"

int main(int argc, char** argv) {
  // Takes GoogleTest's own flags out of argv before configure() gets it.
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no program.
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (!e2e::ProgramUnderTest::configure(argc, argv)) return 2;
  support::logSkippedTests();
  return RUN_ALL_TESTS();
}
