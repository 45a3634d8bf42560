#include "letters/written_letters.h"

#include <algorithm>
#include <cassert>
#include <new>
#include <utility>

#include "letters/key_hash.h"

namespace conference {

namespace {

// The part of a key's hash that its slot keeps.
std::uint32_t tagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash ^ (hash >> 32)); }

}  // namespace

WrittenLetters::WrittenLetters(bool byIdentity) : byIdentity(byIdentity) {}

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
  // Most letter names take no more, and an identity takes less.
  constexpr std::size_t kTypicalKeySize = 24;
  try {
    resize(count);
    // Reserved, not filled: the keys are appended.
    keys.reserve(count * kTypicalKeySize);
  } catch (const std::bad_alloc&) {
  }
}

void WrittenLetters::makeRoom(std::size_t nameSize) {
  const std::size_t size = std::max(nameSize, kIdentitySize);
  // Offsets are 32 bits: a record that would pass them cannot be kept.
  if (size >= kRemoved || keys.size() + size >= kRemoved) throw std::bad_alloc();
  if (keys.capacity() - keys.size() < size) {
    keys.reserve(std::max(keys.size() + size, keys.capacity() * 2));
  }
  if (slots.empty() || (used + 1) * 2 > slots.size()) resize(used + 1);
}

void WrittenLetters::clear() {
  for (Slot& slot : slots) slot = Slot{};
  used = 0;
  latest = nullptr;
  keys.clear();
}

bool WrittenLetters::record(std::string_view name, const platform::FileIdentity& identity) {
  if (byIdentity && !identity.isKnown()) {
    byIdentity = false;
    clear();
  }
  const std::uint64_t words[] = {identity.volume, identity.high, identity.low};
  static_assert(sizeof words == kIdentitySize);
  const std::string_view key =
      byIdentity ? std::string_view(reinterpret_cast<const char*>(words), sizeof words) : name;
  const std::uint64_t hash = hashOf(key);
  Slot& slot = find(key, hash);
  latest = &slot;
  if (slot.offset != kEmpty) return true;
  assert(keys.capacity() - keys.size() >= key.size() && (used + 1) * 2 <= slots.size());
  slot = Slot{tagOf(hash), static_cast<std::uint32_t>(keys.size()),
              static_cast<std::uint32_t>(key.size())};
  keys.append(key);
  ++used;
  return false;
}

void WrittenLetters::forgetLatest() {
  assert(latest != nullptr);
  latest->offset = kRemoved;
  latest = nullptr;
}

}  // namespace conference
