#ifndef CONFERENCE_LETTERS_TESTS_SUPPORT_NAMED_CASE_H_
#define CONFERENCE_LETTERS_TESTS_SUPPORT_NAMED_CASE_H_

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace support {

// A row of a parameterised test's table that names its test. A row derives
// from it, and its suite passes caseName as INSTANTIATE_TEST_SUITE_P's
// fourth argument.
struct NamedCase {
  // Not explicit, so that a row's first value is its name.
  // cppcheck-suppress noExplicitConstructor
  NamedCase(const char* name) : name(name) {}

  const char* name;
};

// How GoogleTest shows a row, in failures and in the test list that ctest
// names the tests by. A stream operator, not a PrintTo: GoogleTest takes a
// PrintTo for the row's own type only, a stream operator for its base too.
inline std::ostream& operator<<(std::ostream& os, const NamedCase& c) { return os << c.name; }

// Names each test of a suite by its row.
struct CaseName {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};
inline constexpr CaseName caseName{};

}  // namespace support

#endif  // CONFERENCE_LETTERS_TESTS_SUPPORT_NAMED_CASE_H_
