#include "letters/written_letters.h"

#include <cassert>
#include <new>
#include <utility>

#include "letters/key_hash.h"

namespace conference {

namespace {

// The part of a key's hash that its slot keeps.
std::uint32_t tagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash ^ (hash >> 32)); }

}  // namespace

WrittenLetters::WrittenLetters(KeyFunction keyOf) : keyOf(keyOf) {}

WrittenLetters::~WrittenLetters() = default;

WrittenLetters::Slot& WrittenLetters::find(std::string_view key, std::uint64_t hash) {
  const std::uint32_t tag = tagOf(hash);
  const std::size_t mask = slots.size() - 1;
  for (auto i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
    Slot& slot = slots[i];
    if (slot.offset == kEmpty) return slot;
    if (slot.tag == tag && slot.offset != kRemoved && keyAt(slot) == key) return slot;
  }
}

void WrittenLetters::resize(std::size_t count) {
  std::size_t size = kFirstSlots;
  while (size < count * 2) size *= 2;
  if (size <= slots.size()) return;
  std::vector<Slot> larger(size);
  std::swap(slots, larger);
  latest = nullptr;  // it pointed into the old index
  used = 0;
  for (const Slot& slot : larger) {
    if (slot.offset == kEmpty || slot.offset == kRemoved) continue;
    const std::string_view key = keyAt(slot);
    find(key, hashOf(key)) = slot;
    ++used;
  }
}

void WrittenLetters::reserve(std::size_t count) {
  // Most letter names take no more.
  constexpr std::size_t kTypicalKeySize = 24;
  try {
    resize(count);
    // Reserved, not filled: the keys are appended.
    keys.reserve(count * kTypicalKeySize);
  } catch (const std::bad_alloc&) {
  }
}

bool WrittenLetters::add(std::string_view name) {
  const std::string_view key = keyOf(name, &keyStorage);
  const std::uint64_t hash = hashOf(key);
  // Looked up before anything can fail for want of room, so that a file
  // written before is always said to be.
  Slot* slot = slots.empty() ? nullptr : &find(key, hash);
  if (slot != nullptr && slot->offset != kEmpty) return false;
  const auto size = static_cast<std::uint32_t>(key.size());
  // Offsets are 32 bits: a record that would pass them cannot be kept.
  if (size != key.size() || keys.size() + size >= kRemoved) throw std::bad_alloc();
  if (slot == nullptr || (used + 1) * 2 > slots.size()) {
    resize(used + 1);
    slot = &find(key, hash);
  }
  const std::size_t offset = keys.size();
  keys.append(key);
  *slot = Slot{tagOf(hash), static_cast<std::uint32_t>(offset), size};
  ++used;
  latest = slot;
  return true;
}

void WrittenLetters::forgetLatest() {
  assert(latest != nullptr);
  latest->offset = kRemoved;
  latest = nullptr;
}

}  // namespace conference
