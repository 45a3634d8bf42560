#include "registration/participant_table.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "letters/letter_writer.h"
#include "participants/academic.h"
#include "participants/student.h"
#include "platform/file_names.h"
#include "platform/platform.h"
#include "reading/pass_input.h"

namespace conference {

namespace {

constexpr const char* kRegistrationFile = "participants.txt";
constexpr std::int32_t kMaxSlots = std::numeric_limits<std::int32_t>::max();

// The byte of a one-byte token, or NUL for any other: each tag and kind that
// the records name is one byte other than NUL, so one compare of a byte
// tells them, where a compare of views tests the size and then the bytes.
char oneByteOf(std::string_view token) { return token.size() == 1 ? token[0] : '\0'; }

// Whether the letter pass writes a letter for what a slot holds.
bool getsLetter(const Participant* participant) {
  return participant != nullptr && !participant->getSkipLetter();
}

// The first regular file of the current folder, in byte order, that a
// person may have meant to be the missing name (file_names.h), or empty.
// Only a hint: a listing that fails, memory included, leaves it empty.
std::string lookAlikeOf(std::string_view name) noexcept {
  try {
    std::vector<std::string> names;
    if (platform::listRegularFiles(&names)) return {};
    return std::string(platform::firstLookAlike(names, name));
  } catch (...) {
    return {};
  }
}

// The current folder's path, for a person who ran the program in another
// folder than meant, or empty. Only a hint, as the look-alike is.
std::string currentFolderOrNone() noexcept {
  try {
    std::string path;
    if (platform::currentFolder(&path)) return {};
    return path;
  } catch (...) {
    return {};
  }
}

}  // namespace

ParticipantTable::ParticipantTable(Reporter& reporter, std::size_t readBlockSize)
    : reporter(reporter), readBlockSize(readBlockSize) {}

ParticipantTable::~ParticipantTable() { clear(); }

void ParticipantTable::loadParticipants() {
  // Letters come only after the whole file, so running out of memory while
  // reading it leaves nothing to undo but the table.
  platform::InputFile file;
  std::error_code error;
  try {
    error = countParticipants();
    if (!error) error = file.open(kRegistrationFile);
    if (!error) error = readRecords(file);
  } catch (const std::bad_alloc&) {
    error = std::make_error_code(std::errc::not_enough_memory);
  }
  if (error) {
    clear();
    // The system running out of memory is said as memory, whichever call
    // it stopped.
    if (error == std::errc::not_enough_memory) {
      reporter.registrationTooLarge();
    } else if (error == std::errc::no_such_file_or_directory) {
      // Only a missing file leaves the folder in doubt; any other reason is
      // about a file that is there.
      reporter.registrationUnreadable(error, currentFolderOrNone(), lookAlikeOf(kRegistrationFile));
    } else {
      reporter.registrationUnreadable(error);
    }
    return;
  }
  writeLetters();
  // The registration file closes here, after the letters.
}

std::error_code ParticipantTable::countParticipants() {
  platform::InputFile file;
  std::error_code error = file.open(kRegistrationFile);
  if (!error) error = countParticipants(file);
  if (error) clear();
  return error;
}

std::error_code ParticipantTable::countParticipants(std::streambuf& source) {
  // A new count starts a new table: the slots always number slotCount.
  clear();
  PassInput input(source, readBlockSize);
  const std::uint64_t count = input.tokens().countTokensEqualTo('A');
  slotCount =
      count < static_cast<std::uint64_t>(kMaxSlots) ? static_cast<std::int32_t>(count) : kMaxSlots;
  return input.error();
}

ArenaParticipant ParticipantTable::readParticipant(TokenReader& reader, bool* complete) {
  // All three are read even at the end, so that no token of an earlier
  // record lingers in a missing one; each is copied once, into its field.
  std::string_view fields[3];
  *complete = reader.nextTokens(fields, 3) == 3;
  const auto& [firstName, lastName, kind] = fields;
  if (*complete && oneByteOf(kind) == 'S') {
    auto student = arena.make<Student>();
    student->setFirstName(firstName);
    student->setLastName(lastName);
    // An unreadable number leaves the student's own default. The names are
    // set first: reading on may take their bytes.
    std::int32_t number = 0;
    *complete = reader.readNumber(&number);
    if (*complete) student->setStudentNumber(number);
    return student;
  }
  auto academic = arena.make<Academic>();
  academic->setFirstName(firstName);
  academic->setLastName(lastName);
  academic->setTitle(kind);
  return academic;
}

std::error_code ParticipantTable::readRecords(std::streambuf& source) {
  // Never below 0; said so that no optimiser sees a negative size.
  const std::int32_t counted = std::max<std::int32_t>(slotCount, 0);
  clear();
  participants = std::make_unique<ArenaParticipant[]>(static_cast<std::size_t>(counted));
  slotCount = counted;
  std::int32_t storedCount = 0;
  PassInput input(source, readBlockSize);
  TokenReader& reader = input.tokens();
  std::string_view tag;
  while (reader.nextTag(&tag)) {
    const std::uint64_t line = reader.tokenLine();
    const char byte = oneByteOf(tag);
    if (byte == 'P') continue;
    if (byte == 'S') {
      if (storedCount == 0) {
        reporter.badRecord(line);
      } else {
        slot(storedCount - 1)->setSkipLetter(true);
      }
    } else if (byte == 'A') {
      bool complete = false;
      ArenaParticipant participant = readParticipant(reader, &complete);
      if (!store(std::move(participant), &storedCount) || !complete) reporter.badRecord(line);
    } else {
      reporter.badRecord(line);
    }
  }
  return input.error();
}

void ParticipantTable::writeLetters() {
  if (participants == nullptr) return;
  const auto held = [this](std::int32_t index) { return slot(index).get(); };
  // Counting the letters reads every participant again: it starts at the
  // first letter, so that a table of marked participants is read once.
  std::int32_t first = 0;
  while (first < slotCount && !getsLetter(held(first))) ++first;
  if (first == slotCount) return;
  std::size_t letters = 0;
  for (std::int32_t index = first; index < slotCount; ++index) {
    if (getsLetter(held(index))) ++letters;
  }
  LetterWriter writer(reporter, letters);
  for (std::int32_t index = first; index < slotCount; ++index) {
    Participant* const participant = held(index);
    if (!getsLetter(participant)) continue;
    try {
      const Participant::LetterWriterScope scope(*participant, writer);
      participant->writeLetter();
    } catch (const std::bad_alloc&) {
      // Said from the names as held: the memory that the letter lacked may
      // still be lacking.
      writer.reportNotWritten(participant->firstNameView(), participant->lastNameView(),
                              std::make_error_code(std::errc::not_enough_memory));
    }
  }
}

const Participant* ParticipantTable::getParticipant(std::int32_t index) const {
  return slot(index).get();
}

bool ParticipantTable::store(ArenaParticipant participant, std::int32_t* storedCount) {
  assert(participants != nullptr && *storedCount >= 0 && *storedCount <= slotCount);
  if (*storedCount == slotCount) {
    // The count pass can undercount: a number glued to an A (12A) hides that
    // A from it. Doubling keeps such files linear.
    if (slotCount == kMaxSlots) return false;
    const std::int32_t grown =
        slotCount > kMaxSlots / 2 ? kMaxSlots : std::max<std::int32_t>(1, slotCount * 2);
    auto larger = std::make_unique<ArenaParticipant[]>(static_cast<std::size_t>(grown));
    for (std::int32_t index = 0; index < slotCount; ++index) {
      larger[static_cast<std::size_t>(index)] = std::move(slot(index));
    }
    participants = std::move(larger);
    slotCount = grown;
  }
  slot((*storedCount)++) = std::move(participant);
  return true;
}

void ParticipantTable::clear() {
  // The array's own destruction destroys each participant, with its slot,
  // in one pass: resetting the slots first made it a second pass over
  // empty slots. Every participant goes before the arena's memory.
  participants.reset();
  arena.release();
  slotCount = 0;
}

}  // namespace conference
