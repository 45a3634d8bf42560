#include <iostream>

#include "platform/platform.h"
#include "registration/participant_table.h"
#include "report/reporter.h"

int main() {
  conference::platform::keepStandardStreamsOpen();
  conference::platform::keepWritesFromSignalling();
  const conference::platform::ConsoleRedirection console;
  conference::Reporter reporter(std::cout, std::cerr);
  {
    conference::ParticipantTable table(reporter);
    table.loadParticipants();
  }
  return 0;
}
