#include <cstdio>
#include <iostream>

#include "platform/platform.h"
#include "registration/participant_table.h"
#include "report/reporter.h"

int main() {
  conference::platform::keepStandardStreamsOpen();
  conference::platform::keepWritesFromSignalling();
  // Each line goes to the system in one write of its own, so that the
  // reporter knows how much of it went out.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  const conference::platform::ConsoleRedirection console;
  conference::Reporter reporter(std::cout, std::cerr,
                                {conference::platform::standardOutputIsStandardError(),
                                 conference::platform::kCodePageNames});
  {
    conference::ParticipantTable table(reporter);
    table.loadParticipants();
  }
  return 0;
}
