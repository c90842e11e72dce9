#include "namefit/unique_names.h"

#include <cstring>
#include <string>

namespace bbs::namefit {

struct UniqueNames::Slot {
  unsigned char oldUpper[kLongestName];
  std::uint16_t meta;  // length in the low 4 bits (0: free), number above

  std::size_t length() const { return meta & 0xF; }
  int number() const { return meta >> 4; }
};

struct UniqueNames::Shard {
  std::unique_ptr<Slot[]> slots;
  std::uint32_t capacity = 0;
  std::uint32_t count = 0;
};

namespace {

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

std::uint64_t hashOf(const Text& key) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : key) hash = (hash ^ c) * 0x100000001b3ULL;
  // FNV leaves its high bits, which choose the shard, poorly mixed.
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdULL;
  hash ^= hash >> 33;
  return hash;
}

std::size_t shardOf(std::uint64_t hash) { return hash >> 54; }

std::uint32_t homeOf(std::uint64_t hash, std::uint32_t capacity) {
  return static_cast<std::uint32_t>(((hash & 0xFFFFFFFFULL) * capacity) >> 32);
}

}  // namespace

static_assert(UniqueNames::kShards == 1024, "shardOf takes the top 10 bits");

Text applyFold(const CharacterFold& fold, const Text& name) {
  Text folded(name);
  for (char& c : folded) c = static_cast<char>(fold[static_cast<unsigned char>(c)]);
  return folded;
}

Text numberedName(const Text& name, int number) {
  const auto dot = name.rfind('.');
  const std::size_t baseLength = dot == Text::npos ? name.size() : dot;
  const std::string digits = std::to_string(number);
  if (digits.size() > baseLength) return Text();
  Text result = name.substr(0, baseLength - digits.size());
  result += digits;
  result += name.substr(baseLength);
  return result;
}

UniqueNames::UniqueNames(const CharacterFold& fold)
    : fold_(fold), shards_(new Shard[kShards]) {
  static_assert(sizeof(Slot) == 16, "a slot is 16 bytes");
}

UniqueNames::~UniqueNames() = default;

Text UniqueNames::producedKey(const unsigned char* oldUpper, std::size_t length,
                              int number) const {
  Text key(reinterpret_cast<const char*>(oldUpper), length);
  key = applyFold(fold_, key);
  return number == 0 ? key : numberedName(key, number);
}

UniqueNames::Slot* UniqueNames::find(Shard& shard, const Text& key,
                                     std::uint64_t hash) const {
  if (shard.capacity == 0) return nullptr;
  std::uint32_t at = homeOf(hash, shard.capacity);
  // The table is never full, so the probe always meets a free slot.
  for (;;) {
    Slot& slot = shard.slots[at];
    if (slot.length() == 0) return &slot;
    if (slot.length() == key.size() &&
        producedKey(slot.oldUpper, slot.length(), slot.number()) == key) {
      return &slot;
    }
    if (++at == shard.capacity) at = 0;
  }
}

void UniqueNames::grow(Shard& shard) {
  const std::uint32_t capacity =
      shard.capacity == 0 ? 8 : shard.capacity + shard.capacity / 4;
  std::unique_ptr<Slot[]> slots(new Slot[capacity]());
  for (std::uint32_t i = 0; i < shard.capacity; ++i) {
    const Slot& slot = shard.slots[i];
    if (slot.length() == 0) continue;
    const Text key = producedKey(slot.oldUpper, slot.length(), slot.number());
    std::uint32_t at = homeOf(hashOf(key), capacity);
    while (slots[at].length() != 0) {
      if (++at == capacity) at = 0;
    }
    slots[at] = slot;
  }
  slotCount_ += capacity - shard.capacity;
  shard.slots = std::move(slots);
  shard.capacity = capacity;
}

ProducedName UniqueNames::claim(const Text& oldName, const CallSite& site) {
  if (oldName.empty()) return {Text(), NameOutcome::Folded};
  if (oldName.size() > kLongestName) {
    raiseFailure(FailureCode::IllegalFunctionCall, site);
  }
  unsigned char oldUpper[kLongestName] = {};
  for (std::size_t i = 0; i < oldName.size(); ++i) {
    oldUpper[i] = static_cast<unsigned char>(upper(oldName[i]));
  }
  const Text folded = applyFold(fold_, oldName);
  const Text plainKey = producedKey(oldUpper, oldName.size(), 0);
  const auto shown = [&](int number) {
    return number == 0 ? folded : numberedName(folded, number);
  };
  for (int number = 0; number <= kLargestNumber; ++number) {
    const Text key = number == 0 ? plainKey : numberedName(plainKey, number);
    if (key.empty()) break;  // larger numbers have no fewer digits
    const std::uint64_t hash = hashOf(key);
    Shard& shard = shards_[shardOf(hash)];
    Slot* slot = find(shard, key, hash);
    if (slot != nullptr && slot->length() != 0) {
      if (slot->length() == oldName.size() &&
          std::memcmp(slot->oldUpper, oldUpper, oldName.size()) == 0) {
        return {shown(slot->number()), NameOutcome::Repeated};
      }
      continue;
    }
    if ((shard.count + 1) * 20ULL > shard.capacity * 17ULL) {
      grow(shard);
      slot = find(shard, key, hash);
    }
    std::memcpy(slot->oldUpper, oldUpper, kLongestName);
    slot->meta = static_cast<std::uint16_t>(oldName.size() | (number << 4));
    ++shard.count;
    ++names_;
    return {shown(number),
            number == 0 ? NameOutcome::Folded : NameOutcome::MadeUnique};
  }
  return {folded, NameOutcome::NoNameFree};
}

std::size_t UniqueNames::memoryBytes() const {
  return sizeof(*this) + kShards * sizeof(Shard) + slotCount_ * sizeof(Slot);
}

}  // namespace bbs::namefit
