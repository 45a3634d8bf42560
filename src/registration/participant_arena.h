#ifndef CONFERENCE_LETTERS_REGISTRATION_PARTICIPANT_ARENA_H_
#define CONFERENCE_LETTERS_REGISTRATION_PARTICIPANT_ARENA_H_

#include <memory>
#include <memory_resource>
#include <new>
#include <utility>

#include "participants/participant.h"

namespace conference {

// Destroys a participant made in a ParticipantArena, as its own kind,
// leaving its memory to the arena.
struct DestroyInArena {
  void operator()(Participant* participant) const { participant->~Participant(); }
};

// A participant of the table: owned by its slot, its memory by the arena.
using ArenaParticipant = std::unique_ptr<Participant, DestroyInArena>;

// The memory of the participants of one table, taken in large blocks so
// that a participant costs no allocation of its own. Each participant that
// make() returns is owned by its pointer, which destroys it; the memory of
// all goes back at once by release() or with the arena, which requires every
// participant made since the last release() to be destroyed first.
class ParticipantArena {
 public:
  ParticipantArena() = default;
  ParticipantArena(const ParticipantArena&) = delete;
  ParticipantArena& operator=(const ParticipantArena&) = delete;

  // A new participant of kind Kind, with its defaults. Throws
  // std::bad_alloc when there is no memory for it.
  template <typename Kind>
  std::unique_ptr<Kind, DestroyInArena> make() {
    void* const place = memory.allocate(sizeof(Kind), alignof(Kind));
    return std::unique_ptr<Kind, DestroyInArena>(::new (place) Kind());
  }

  // Gives back the memory of every participant made so far.
  void release() { memory.release(); }

 private:
  std::pmr::monotonic_buffer_resource memory;
};

}  // namespace conference

#endif  // CONFERENCE_LETTERS_REGISTRATION_PARTICIPANT_ARENA_H_
