#ifndef CONFERENCE_LETTERS_REGISTRATION_PARTICIPANT_ARENA_H_
#define CONFERENCE_LETTERS_REGISTRATION_PARTICIPANT_ARENA_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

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

// The memory of the participants of one table, taken in large blocks, so
// that a participant costs no allocation of its own (its long names still
// do). Each participant that make() returns is owned by its pointer, which
// destroys it. The memory of all goes back at once, by release() or with
// the arena. Requires every participant made since the last release() to
// be destroyed first (debug builds assert it).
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
    void* const place = bump(placeSize<Kind>());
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
    blocks.clear();
    next = nullptr;
    end = nullptr;
  }

  // The bytes that a Kind takes from a block: its size rounded up to
  // kPlaceAlign, so that every place bump() hands out stays so aligned.
  template <typename Kind>
  static constexpr std::size_t placeSize() {
    static_assert(alignof(Kind) <= kPlaceAlign, "a participant aligned beyond a block's places");
    static_assert(sizeof(Kind) <= kBlockBytes, "a participant larger than a block");
    return (sizeof(Kind) + kPlaceAlign - 1) / kPlaceAlign * kPlaceAlign;
  }

  // What the participants' members need (checked for each kind above), not
  // std::max_align_t's 16, which would pad every participant.
  static constexpr std::size_t kPlaceAlign = alignof(std::uint64_t);
  static constexpr std::size_t kBlockBytes = std::size_t{256} * 1024;

 private:
  friend struct DestroyInArena;

  // The memory of a block, left unset: its constructor is its own, so that
  // std::make_unique does not zero it.
  struct Block {
    Block() {}  // NOLINT: not = default, which would zero the bytes
    alignas(kPlaceAlign) std::byte bytes[kBlockBytes];
  };

  // A place of size bytes, a multiple of kPlaceAlign no larger than a block.
  // Safe without std::align: blocks start kPlaceAlign-aligned and every
  // size taken is a multiple of it, so next always is too. Throws
  // std::bad_alloc when a new block cannot be had.
  void* bump(std::size_t size) {
    assert(size % kPlaceAlign == 0 && size <= kBlockBytes);
    if (static_cast<std::size_t>(end - next) < size) {
      blocks.push_back(std::make_unique<Block>());
      next = blocks.back()->bytes;
      end = next + kBlockBytes;
    }
    std::byte* const place = next;
    assert(reinterpret_cast<std::uintptr_t>(place) % kPlaceAlign == 0);
    next += size;
    return place;
  }

  std::vector<std::unique_ptr<Block>> blocks;
  std::byte* next = nullptr;  // the free bytes of the last block
  std::byte* end = nullptr;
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
