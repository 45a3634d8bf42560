#ifndef CONFERENCE_LETTERS_REGISTRATION_PARTICIPANT_TABLE_H_
#define CONFERENCE_LETTERS_REGISTRATION_PARTICIPANT_TABLE_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <streambuf>
#include <system_error>

#include "participants/participant.h"
#include "reading/token_reader.h"
#include "registration/participant_arena.h"
#include "report/reporter.h"

namespace conference {

// The participants of one run, in the order of their A records, read from
// the registration file "participants.txt" in two passes. Owns every
// participant it stores, each in its slot, and their memory in its arena,
// until it is emptied or destroyed: then each participant is destroyed
// with its slot, the last slot first, then the arena's memory.
class ParticipantTable {
 public:
  // Every bad record and failure is reported through reporter, which must
  // outlive the table. The file is read in blocks of readBlockSize bytes.
  explicit ParticipantTable(Reporter& reporter,
                            std::size_t readBlockSize = TokenReader::kDefaultBlockSize);
  ParticipantTable(const ParticipantTable&) = delete;
  ParticipantTable& operator=(const ParticipantTable&) = delete;
  ~ParticipantTable();

  // The whole run on "participants.txt" in the current directory: count
  // pass, record pass, then the letter pass. When the file is missing, not a
  // regular file or cannot be read, or memory runs out while reading it,
  // reports that once, empties the table and writes no letter; a missing
  // file's report names the first look-alike file that the folder holds.
  void loadParticipants();

  // Empties the table and sets slotCount to the number of "A" tokens in
  // "participants.txt". Returns why the file cannot be read, with slotCount
  // 0, or no error. Throws std::bad_alloc when memory runs out.
  std::error_code countParticipants();

  // The count pass on source, from its start. Returns why reading it failed,
  // or no error. Throws std::bad_alloc when memory runs out.
  std::error_code countParticipants(std::streambuf& source);

  // The record pass on source, from its start. Replaces the table's contents
  // with slotCount empty slots. Stores a participant for every A record,
  // growing the table when it is full. Reports every bad record with the
  // line on which it starts. Returns why reading source failed, or no error.
  // Throws std::bad_alloc when memory runs out.
  std::error_code readRecords(std::streambuf& source);

  // Has every stored participant without a skip mark write its letter, in
  // slot order. A letter for which memory runs out is reported as one that
  // cannot be written, and the pass goes on.
  void writeLetters();

  std::int32_t getSlotCount() const { return slotCount; }

  // The participant in slot index, or nullptr when the slot is empty.
  // Requires a record pass and 0 <= index < getSlotCount(); the table keeps
  // ownership.
  const Participant* getParticipant(std::int32_t index) const;

 private:
  // Appends participant after the last stored one, at *storedCount, growing
  // the table when every slot is taken. Requires the slots of a record pass
  // and *storedCount <= slotCount. Returns false only when the table cannot
  // grow.
  bool store(ArenaParticipant participant, std::int32_t* storedCount);
  // The participant of the A record whose tag reader has just read: names
  // and kind, then a student's number. Sets *complete to whether the record
  // was whole; one cut short by the end of the input, or whose number cannot
  // be read, still gives its participant. Throws std::bad_alloc.
  ArenaParticipant readParticipant(TokenReader& reader, bool* complete);
  // The slot at index, which must be in 0 .. slotCount - 1.
  ArenaParticipant& slot(std::int32_t index) const {
    assert(participants != nullptr && index >= 0 && index < slotCount);
    return participants[static_cast<std::size_t>(index)];
  }
  // The one way the table is emptied: every participant destroyed with its
  // slot, the last first, then the arena's memory; slotCount becomes 0.
  void clear();

  Reporter& reporter;
  const std::size_t readBlockSize;
  // The memory of the participants; declared first, to outlive them.
  ParticipantArena arena;
  std::unique_ptr<ArenaParticipant[]> participants;
  std::int32_t slotCount = 0;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_REGISTRATION_PARTICIPANT_TABLE_H_
