#ifndef CONFERENCE_LETTERS_REGISTRATION_PARTICIPANT_ARENA_H_
#define CONFERENCE_LETTERS_REGISTRATION_PARTICIPANT_ARENA_H_

#include <cassert>
#include <cstddef>
#include <memory>
#include <memory_resource>
#include <new>
#include <utility>

#include "participants/participant.h"

namespace conference {

class ParticipantArena;

// Destroys a participant made in a ParticipantArena, as its own kind,
// leaving its memory to the arena.
struct DestroyInArena {
  void operator()(Participant* participant) const;
#ifndef NDEBUG
  ParticipantArena* arena = nullptr;  // that counts its participants alive
#endif
};

// A participant of the table: owned by its slot, its memory by the arena.
using ArenaParticipant = std::unique_ptr<Participant, DestroyInArena>;

// The memory of the participants of one table, taken in large blocks so
// that a participant costs no allocation of its own (its long names still
// do). Each participant that
// make() returns is owned by its pointer, which destroys it; the memory of
// all goes back at once by release() or with the arena, which requires every
// participant made since the last release() to be destroyed first (debug
// builds assert it).
class ParticipantArena {
 public:
  ParticipantArena() = default;
  ParticipantArena(const ParticipantArena&) = delete;
  ParticipantArena& operator=(const ParticipantArena&) = delete;
  ~ParticipantArena() { assert(alive == 0); }

  // A new participant of kind Kind, with its defaults. Throws
  // std::bad_alloc when there is no memory for it.
  template <typename Kind>
  std::unique_ptr<Kind, DestroyInArena> make() {
    void* const place = memory.allocate(sizeof(Kind), alignof(Kind));
    std::unique_ptr<Kind, DestroyInArena> participant(::new (place) Kind());
#ifndef NDEBUG
    participant.get_deleter().arena = this;
    ++alive;
#endif
    return participant;
  }

  // Gives back the memory of every participant made so far.
  void release() {
    assert(alive == 0);
    memory.release();
  }

 private:
  friend struct DestroyInArena;

  std::pmr::monotonic_buffer_resource memory;
#ifndef NDEBUG
  std::size_t alive = 0;  // participants made and not yet destroyed
#endif
};

inline void DestroyInArena::operator()(Participant* participant) const {
  participant->~Participant();
#ifndef NDEBUG
  --arena->alive;
#endif
}

}  // namespace conference

#endif  // CONFERENCE_LETTERS_REGISTRATION_PARTICIPANT_ARENA_H_
