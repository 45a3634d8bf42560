# Says, after a test run, why each skipped test was skipped, grouped by
# reason: ctest shows only "(Skipped)". Run by ctest after the tests
# (CTEST_CUSTOM_POST_TEST, tests/CMakeLists.txt) as
# `cmake -DLOG=FILE -P skipped-tests.cmake`, where FILE holds a line
# "TEST<tab>REASON" for each skipped test (tests/support/skipped_test_log.h);
# prints nothing when no test was skipped.

if(NOT EXISTS "${LOG}")
  return()
endif()
file(READ "${LOG}" text)
# One list item a line: a semicolon would split a line, and a bracket that
# is not closed on its line would join lines.
string(REPLACE ";" "<semicolon>" text "${text}")
string(REPLACE "[" "<open>" text "${text}")
string(REPLACE "]" "<close>" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(reasons)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([^\t]*)\t(.*)$")
    continue()
  endif()
  set(test "${CMAKE_MATCH_1}")
  set(reason "${CMAKE_MATCH_2}")
  list(FIND reasons "${reason}" index)
  if(index EQUAL -1)
    list(LENGTH reasons index)
    list(APPEND reasons "${reason}")
    set(tests_${index})
  endif()
  list(APPEND tests_${index} "${test}")
endforeach()

list(LENGTH reasons count)
if(count EQUAL 0)
  return()
endif()
set(report "Why the skipped tests were skipped:\n")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  list(GET reasons ${index} reason)
  string(APPEND report "- ${reason}:\n")
  foreach(test IN LISTS tests_${index})
    string(APPEND report "    ${test}\n")
  endforeach()
endforeach()
string(REPLACE "<semicolon>" ";" report "${report}")
string(REPLACE "<open>" "[" report "${report}")
string(REPLACE "<close>" "]" report "${report}")
message("${report}")
