#include <iostream>

#include "registration/participant_table.h"

int main() {
  {
    conference::ParticipantTable table(std::cout, std::cerr);
    table.loadParticipants();
  }
  return 0;
}
