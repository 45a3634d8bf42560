/*
 * Starts GoogleTest, sets up the skipped-test log, then runs every registered test.
 */
#include <gtest/gtest.h>

#include "support/skipped_test_log.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  support::logSkippedTests();
  return RUN_ALL_TESTS();
}
