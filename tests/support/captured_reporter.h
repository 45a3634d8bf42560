#ifndef CONFERENCE_LETTERS_TESTS_SUPPORT_CAPTURED_REPORTER_H_
#define CONFERENCE_LETTERS_TESTS_SUPPORT_CAPTURED_REPORTER_H_

#include <sstream>

#include "report/reporter.h"

namespace support {

// A reporter whose two streams are kept in memory, for reading back.
struct CapturedReporter {
  explicit CapturedReporter(conference::ReportTarget target = {})
      : reporter(messages, errors, target) {}
  CapturedReporter(const CapturedReporter&) = delete;
  CapturedReporter& operator=(const CapturedReporter&) = delete;

  std::ostringstream messages;
  std::ostringstream errors;
  conference::Reporter reporter;
};

}  // namespace support

#endif  // CONFERENCE_LETTERS_TESTS_SUPPORT_CAPTURED_REPORTER_H_
