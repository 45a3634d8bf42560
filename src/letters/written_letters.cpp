#include "letters/written_letters.h"

#include <functional>
#include <new>
#include <utility>

namespace conference {

namespace {

constexpr std::size_t kFirstSlots = 64;

}  // namespace

WrittenLetters::WrittenLetters(KeyFunction keyOf) : keyOf(keyOf) {}

WrittenLetters::~WrittenLetters() = default;

WrittenLetters::Slot& WrittenLetters::find(std::string_view wanted, std::uint64_t hash) {
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots[i];
    if (slot.size == kEmpty) return slot;
    if (slot.hash == hash && slot.size == wanted.size() &&
        std::string_view(keys).substr(slot.offset, slot.size) == wanted) {
      return slot;
    }
  }
}

void WrittenLetters::grow() {
  std::vector<Slot> larger(slots.empty() ? kFirstSlots : slots.size() * 2);
  const std::size_t mask = larger.size() - 1;
  for (const Slot& slot : slots) {
    if (slot.size == kEmpty || slot.size == kRemoved) continue;
    std::size_t i = slot.hash & mask;
    while (larger[i].size != kEmpty) i = (i + 1) & mask;
    larger[i] = slot;
  }
  slots = std::move(larger);
}

bool WrittenLetters::add(std::string_view name) {
  try {
    keyOf(name, &key);
    if ((used + 1) * 2 > slots.size()) grow();
    const std::uint64_t hash = std::hash<std::string_view>()(key);
    Slot& slot = find(key, hash);
    if (slot.size != kEmpty) return false;
    slot = Slot{hash, keys.size(), key.size()};
    keys += key;
    ++used;
  } catch (const std::bad_alloc&) {
  }
  return true;
}

void WrittenLetters::remove(std::string_view name) {
  if (slots.empty()) return;
  try {
    keyOf(name, &key);
  } catch (const std::bad_alloc&) {
    return;
  }
  // The slot stays taken, so that keys placed past it are still found; its
  // bytes stay in keys, unread.
  Slot& slot = find(key, std::hash<std::string_view>()(key));
  if (slot.size != kEmpty) slot.size = kRemoved;
}

}  // namespace conference
