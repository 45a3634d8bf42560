#include "registration/participant_table.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "participants/academic.h"
#include "participants/student.h"

namespace conference {

namespace {

constexpr const char* kRegistrationFile = "participants.txt";
constexpr std::int32_t kMaxSlots = std::numeric_limits<std::int32_t>::max();

// Opens the registration file for one pass. Binary mode, so that no runtime
// ends the reading at a byte it takes for an end of file; CR is white space
// to the reader anyway. Only a regular file is opened: a directory opens on
// some systems and then fails to read.
bool openRegistration(std::ifstream* file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(kRegistrationFile, error)) return false;
  file->open(kRegistrationFile, std::ios::in | std::ios::binary);
  return file->is_open();
}

}  // namespace

ParticipantTable::ParticipantTable(std::ostream& messages, std::ostream& errors,
                                   std::size_t readBlockSize)
    : messages(messages), errors(errors), readBlockSize(readBlockSize) {}

ParticipantTable::~ParticipantTable() {
  if (participants == nullptr) return;
  // In slot order, as the participants were stored; then the array goes.
  for (std::int32_t slot = 0; slot < slotCount; ++slot) {
    participants[static_cast<std::size_t>(slot)].reset();
  }
}

void ParticipantTable::loadParticipants() {
  if (!countParticipants()) {
    reportUnreadable();
    return;
  }
  std::ifstream file;
  if (!openRegistration(&file) || !readRecords(*file.rdbuf())) {
    reportUnreadable();
    return;
  }
  writeLetters();
  // The registration file closes here, after the letters, with its stream.
}

bool ParticipantTable::countParticipants() {
  std::ifstream file;
  if (openRegistration(&file) && countParticipants(*file.rdbuf())) return true;
  participants.reset();
  slotCount = 0;
  return false;
}

bool ParticipantTable::countParticipants(std::streambuf& source) {
  // A new count starts a new table: the slots always number slotCount.
  participants.reset();
  TokenReader reader(source, readBlockSize);
  const std::uint64_t count = reader.countTokensEqualTo('A');
  slotCount =
      count < static_cast<std::uint64_t>(kMaxSlots) ? static_cast<std::int32_t>(count) : kMaxSlots;
  return !reader.failed();
}

bool ParticipantTable::readRecords(std::streambuf& source) {
  participants =
      std::make_unique<std::unique_ptr<Participant>[]>(static_cast<std::size_t>(slotCount));
  std::int32_t storedCount = 0;
  TokenReader reader(source, readBlockSize);
  std::string_view tag;
  std::string_view token;
  // Each token is copied out before the next read, which may reuse its bytes.
  // A fresh string costs less than assigning to a used one.
  const auto readInto = [&reader, &token](std::string* field) {
    const bool found = reader.nextToken(&token);
    *field = std::string(token);
    return found;
  };
  while (reader.nextToken(&tag)) {
    const std::uint64_t line = reader.tokenLine();
    if (tag == "P") continue;
    if (tag == "S") {
      if (storedCount == 0) {
        reportBadRecord(line);
      } else {
        participants[static_cast<std::size_t>(storedCount - 1)]->setSkipLetter(true);
      }
      continue;
    }
    if (tag != "A") {
      reportBadRecord(line);
      continue;
    }
    // All three reads happen even at the end, so that no token of an earlier
    // record lingers in a missing one.
    std::string firstName;
    std::string lastName;
    std::string kind;
    bool complete = readInto(&firstName);
    complete = readInto(&lastName) && complete;
    complete = readInto(&kind) && complete;
    std::unique_ptr<Participant> participant;
    if (complete && std::string_view(kind) == "S") {
      auto student = std::make_unique<Student>();
      student->setFirstName(std::move(firstName));
      student->setLastName(std::move(lastName));
      std::int32_t number = -1;
      complete = reader.readNumber(&number);
      student->setStudentNumber(complete ? number : -1);
      participant = std::move(student);
    } else {
      auto academic = std::make_unique<Academic>();
      academic->setFirstName(std::move(firstName));
      academic->setLastName(std::move(lastName));
      academic->setTitle(std::move(kind));
      participant = std::move(academic);
    }
    if (!store(std::move(participant), &storedCount) || !complete) reportBadRecord(line);
  }
  return !reader.failed();
}

void ParticipantTable::writeLetters() const {
  if (participants == nullptr) return;
  for (std::int32_t slot = 0; slot < slotCount; ++slot) {
    const Participant* const participant = getParticipant(slot);
    if (participant != nullptr && !participant->getSkipLetter()) participant->writeLetter();
  }
}

const Participant* ParticipantTable::getParticipant(std::int32_t slot) const {
  return participants[static_cast<std::size_t>(slot)].get();
}

bool ParticipantTable::store(std::unique_ptr<Participant> participant, std::int32_t* storedCount) {
  if (*storedCount == slotCount) {
    // The count pass can undercount: a number glued to an A (12A) hides that
    // A from it. Doubling keeps such files linear.
    if (slotCount == kMaxSlots) return false;
    const std::int32_t grown =
        slotCount > kMaxSlots / 2 ? kMaxSlots : std::max<std::int32_t>(1, slotCount * 2);
    auto larger = std::make_unique<std::unique_ptr<Participant>[]>(static_cast<std::size_t>(grown));
    for (std::int32_t slot = 0; slot < slotCount; ++slot) {
      larger[static_cast<std::size_t>(slot)] =
          std::move(participants[static_cast<std::size_t>(slot)]);
    }
    participants = std::move(larger);
    slotCount = grown;
  }
  participants[static_cast<std::size_t>((*storedCount)++)] = std::move(participant);
  return true;
}

void ParticipantTable::reportBadRecord(std::uint64_t line) {
  messages << "Error line #: " << line << std::endl;
}

void ParticipantTable::reportUnreadable() {
  errors << "Cannot open " << kRegistrationFile << '\n' << std::flush;
}

}  // namespace conference
