#include "letters/written_letters.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <utility>

#include "letters/key_hash.h"

namespace conference {

namespace {

// What a forgotten file's identity becomes where identities are kept: no
// known identity is all zeros.
constexpr char kForgotten[3 * sizeof(std::uint64_t)] = {};

// The part of a key's hash that its slot keeps.
std::uint32_t tagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash ^ (hash >> 32)); }

}  // namespace

WrittenLetters::WrittenLetters(bool byIdentity, IdentityOfName identityOfName)
    : mode(byIdentity ? Mode::kNamesUntilFound : Mode::kNames), identityOfName(identityOfName) {}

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
  // Most letter names take no more, and an identity takes as much.
  constexpr std::size_t kTypicalKeySize = kIdentitySize;
  try {
    resize(count);
    // Reserved, not filled: the keys are appended.
    keys.reserve(count * kTypicalKeySize);
    if (mode == Mode::kNamesUntilFound) identities.reserve(count * kIdentitySize);
  } catch (const std::bad_alloc&) {
  }
}

namespace {

// Makes room in text for more bytes at its end, at least doubling it.
void makeRoomIn(std::string* text, std::size_t more) {
  if (text->capacity() - text->size() < more) {
    text->reserve(std::max(text->size() + more, text->capacity() * 2));
  }
}

}  // namespace

void WrittenLetters::makeRoom(std::size_t nameSize) {
  // A name and its NUL, after its file's identity once identities are kept.
  const std::size_t size = kIdentitySize + nameSize + 1;
  // Offsets are 32 bits: a record that would pass them cannot be kept.
  if (size >= kRemoved || keys.size() + size + used * kIdentitySize >= kRemoved) {
    throw std::bad_alloc();
  }
  makeRoomIn(&keys, size);
  if (slots.empty() || (used + 1) * 2 > slots.size()) resize(used + 1);
  // Each name recorded may gain its identity.
  if (mode == Mode::kNamesUntilFound) {
    makeRoomIn(&identities, keys.size() + used * kIdentitySize + size - identities.size());
  }
}

void WrittenLetters::clear() {
  for (Slot& slot : slots) slot = Slot{};
  used = 0;
  latest = nullptr;
}

void WrittenLetters::add(std::string_view key, std::size_t offset) {
  const std::uint64_t hash = hashOf(key);
  Slot& slot = find(key, hash);
  // Two names of one file, or one name of two: recorded once.
  if (slot.offset != kEmpty) return;
  slot =
      Slot{tagOf(hash), static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(key.size())};
  ++used;
}

void WrittenLetters::turnToIdentities() {
  identities.clear();
  for (const Slot& slot : slots) {
    if (slot.offset == kEmpty || slot.offset == kRemoved) continue;
    const char* const name = keys.data() + slot.offset;
    const platform::FileIdentity identity = identityOfName(name);
    if (!identity.isKnown()) continue;
    const std::uint64_t words[] = {identity.volume, identity.high, identity.low};
    assert(identities.capacity() - identities.size() >= sizeof words + slot.size + 1);
    identities.append(reinterpret_cast<const char*>(words), sizeof words);
    identities.append(name, slot.size + 1);
  }
  std::swap(keys, identities);
  clear();
  for (std::size_t offset = 0; offset < keys.size();) {
    add(std::string_view(keys.data() + offset, kIdentitySize), offset);
    offset += kIdentitySize + std::strlen(keys.data() + offset + kIdentitySize) + 1;
  }
  // The names alone are not needed again.
  std::string().swap(identities);
  mode = Mode::kIdentities;
}

void WrittenLetters::turnToNames() {
  clear();
  for (std::size_t offset = 0; offset < keys.size();) {
    const char* const name = keys.data() + offset + kIdentitySize;
    const std::size_t size = std::strlen(name);
    // A forgotten file's identity is zeros.
    if (std::memcmp(keys.data() + offset, kForgotten, kIdentitySize) != 0) {
      add(std::string_view(name, size), offset + kIdentitySize);
    }
    offset += kIdentitySize + size + 1;
  }
  mode = Mode::kNames;
}

bool WrittenLetters::record(std::string_view name, bool found,
                            const platform::FileIdentity& identity) {
  if (found && mode == Mode::kNamesUntilFound) {
    if (identity.isKnown()) {
      turnToIdentities();
    } else {
      mode = Mode::kNames;
    }
  } else if (mode == Mode::kIdentities && !identity.isKnown()) {
    turnToNames();
  }
  const bool byIdentity = mode == Mode::kIdentities;
  const std::uint64_t words[] = {identity.volume, identity.high, identity.low};
  static_assert(sizeof words == kIdentitySize);
  const std::string_view key =
      byIdentity ? std::string_view(reinterpret_cast<const char*>(words), sizeof words) : name;
  const std::uint64_t hash = hashOf(key);
  Slot& slot = find(key, hash);
  latest = &slot;
  if (slot.offset != kEmpty) return true;
  assert(keys.capacity() - keys.size() >= kIdentitySize + name.size() + 1 &&
         (used + 1) * 2 <= slots.size());
  slot = Slot{tagOf(hash), static_cast<std::uint32_t>(keys.size()),
              static_cast<std::uint32_t>(key.size())};
  // An identity is kept with its name, for turning to names; a name with
  // its NUL, for asking its file's identity.
  if (byIdentity) keys.append(key);
  keys.append(name);
  keys.push_back('\0');
  ++used;
  return false;
}

void WrittenLetters::forgetLatest() {
  assert(latest != nullptr);
  if (mode == Mode::kIdentities)
    std::memcpy(keys.data() + latest->offset, kForgotten, kIdentitySize);
  latest->offset = kRemoved;
  latest = nullptr;
}

}  // namespace conference
