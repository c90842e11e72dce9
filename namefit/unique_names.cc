#include "namefit/unique_names.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace bbs::namefit {

struct UniqueNames::Slot {
  unsigned char oldUpper[kLongestName];
  std::uint16_t meta;  // length in the low 4 bits (0: free), number above

  std::size_t length() const { return meta & 0xF; }
  int number() const { return meta >> 4; }
};

/// A produced name, upper-cased, as the table compares and hashes it; built
/// on the stack so that a look-up allocates nothing.
struct UniqueNames::Key {
  unsigned char bytes[kLongestName];
  std::size_t length = 0;

  bool operator==(const Key& other) const {
    return length == other.length && std::memcmp(bytes, other.bytes, length) == 0;
  }
};

/// How far the numbers of one form are known to be taken: the produced
/// name with the digits' places zeroed, the number of digits, and the first
/// number not known to be taken.
struct UniqueNames::FormHint {
  unsigned char form[kLongestName];
  std::uint8_t length;  // 0: unused
  std::uint8_t digits;
  std::uint16_t next;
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

std::uint64_t hashOf(const unsigned char* bytes, std::size_t length) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::size_t i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ULL;
  // FNV leaves its high bits, which choose the shard, poorly mixed.
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdULL;
  hash ^= hash >> 33;
  return hash;
}

std::size_t shardOf(std::uint64_t hash) { return hash >> 54; }

// The filter of old names seen: 2^24 bits, three bits a name.
constexpr std::size_t kFilterBits = std::size_t{1} << 24;
// The cache of form hints: 2^15 entries, a form at the place its hash gives.
constexpr std::size_t kFormHints = std::size_t{1} << 15;

// Where the name part ends: the position of the last ".", or the length.
std::size_t baseLengthOf(const unsigned char* bytes, std::size_t length) {
  for (std::size_t i = length; i > 0; --i) {
    if (bytes[i - 1] == '.') return i - 1;
  }
  return length;
}

std::uint32_t homeOf(std::uint64_t hash, std::uint32_t capacity) {
  return static_cast<std::uint32_t>(((hash & 0xFFFFFFFFULL) * capacity) >> 32);
}

// Replaces the last characters of the name part (before the last ".") by
// the number's digits; false when they do not fit.
bool putNumber(unsigned char* bytes, std::size_t length, int number) {
  const std::size_t baseLength = baseLengthOf(bytes, length);
  char digits[8];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  if (count > baseLength) return false;
  for (std::size_t i = 0; i < count; ++i) {
    bytes[baseLength - 1 - i] = static_cast<unsigned char>(digits[i]);
  }
  return true;
}

}  // namespace

static_assert(UniqueNames::kShards == 1024, "shardOf takes the top 10 bits");

Text applyFold(const CharacterFold& fold, const Text& name) {
  Text folded(name);
  for (char& c : folded) c = static_cast<char>(fold[static_cast<unsigned char>(c)]);
  return folded;
}

Text numberedName(const Text& name, int number) {
  Text result(name);
  if (!putNumber(reinterpret_cast<unsigned char*>(result.data()), result.size(), number)) {
    return Text();
  }
  return result;
}

UniqueNames::UniqueNames(const CharacterFold& fold)
    : fold_(fold),
      shards_(new Shard[kShards]),
      seenFilter_(new std::uint64_t[kFilterBits / 64]()),
      formHints_(new FormHint[kFormHints]()) {
  static_assert(sizeof(Slot) == 16, "a slot is 16 bytes");
}

UniqueNames::~UniqueNames() = default;

void UniqueNames::slotKey(const Slot& slot, Key* key) const {
  key->length = slot.length();
  for (std::size_t i = 0; i < key->length; ++i) key->bytes[i] = fold_[slot.oldUpper[i]];
  if (slot.number() != 0) putNumber(key->bytes, key->length, slot.number());
}

UniqueNames::Slot* UniqueNames::find(Shard& shard, const Key& key,
                                     std::uint64_t hash) const {
  if (shard.capacity == 0) return nullptr;
  std::uint32_t at = homeOf(hash, shard.capacity);
  // The table is never full, so the probe always meets a free slot.
  Key held;
  for (;;) {
    Slot& slot = shard.slots[at];
    if (slot.length() == 0) return &slot;
    if (slot.length() == key.length) {
      slotKey(slot, &held);
      if (held == key) return &slot;
    }
    if (++at == shard.capacity) at = 0;
  }
}

void UniqueNames::grow(Shard& shard) {
  const std::uint32_t capacity =
      shard.capacity == 0 ? 8 : shard.capacity + shard.capacity / 4;
  std::unique_ptr<Slot[]> slots(new Slot[capacity]());
  Key key;
  for (std::uint32_t i = 0; i < shard.capacity; ++i) {
    const Slot& slot = shard.slots[i];
    if (slot.length() == 0) continue;
    slotKey(slot, &key);
    std::uint32_t at = homeOf(hashOf(key.bytes, key.length), capacity);
    while (slots[at].length() != 0) {
      if (++at == capacity) at = 0;
    }
    slots[at] = slot;
  }
  slotCount_ += capacity - shard.capacity;
  shard.slots = std::move(slots);
  shard.capacity = capacity;
}

bool UniqueNames::seenBefore(const Slot& claimed) {
  const std::uint64_t hash = hashOf(claimed.oldUpper, claimed.length());
  const std::uint32_t first = static_cast<std::uint32_t>(hash);
  const std::uint32_t step = static_cast<std::uint32_t>(hash >> 32) | 1;
  bool seen = true;
  for (std::uint32_t i = 0; i < 3; ++i) {
    const std::size_t bit = (first + i * step) & (kFilterBits - 1);
    std::uint64_t& word = seenFilter_[bit / 64];
    const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
    if ((word & mask) == 0) seen = false;
    word |= mask;
  }
  return seen;
}

UniqueNames::FormHint& UniqueNames::hintOf(const Key& plain, std::size_t baseLength,
                                           std::size_t digits, bool* matches) {
  unsigned char form[kLongestName] = {};
  std::memcpy(form, plain.bytes, plain.length);
  for (std::size_t i = baseLength - digits; i < baseLength; ++i) form[i] = 0;
  const std::uint64_t hash = hashOf(form, plain.length) ^ (digits * 0x9e3779b97f4a7c15ULL);
  FormHint& hint = formHints_[hash % kFormHints];
  *matches = hint.length == plain.length && hint.digits == digits &&
             std::memcmp(hint.form, form, plain.length) == 0;
  if (!*matches) {
    std::memcpy(hint.form, form, kLongestName);
    hint.length = static_cast<std::uint8_t>(plain.length);
    hint.digits = static_cast<std::uint8_t>(digits);
    hint.next = 0;
  }
  return hint;
}

ProducedName UniqueNames::claim(const Text& oldName, const CallSite& site) {
  if (oldName.empty()) return {Text(), NameOutcome::Folded};
  if (oldName.size() > kLongestName) {
    raiseFailure(FailureCode::IllegalFunctionCall, site);
  }
  Slot claimed{};
  for (std::size_t i = 0; i < oldName.size(); ++i) {
    claimed.oldUpper[i] = static_cast<unsigned char>(upper(oldName[i]));
  }
  claimed.meta = static_cast<std::uint16_t>(oldName.size());
  Key plain;
  slotKey(claimed, &plain);
  const auto shown = [&](int number) {
    const Text folded = applyFold(fold_, oldName);
    return number == 0 ? folded : numberedName(folded, number);
  };
  const bool seen = seenBefore(claimed);
  // Records the claim at the key, as the name with this number.
  const auto record = [&](Shard& shard, Slot* slot, const Key& key,
                          std::uint64_t hash, int number) {
    if ((shard.count + 1) * 20ULL > shard.capacity * 17ULL) {
      grow(shard);
      slot = find(shard, key, hash);
    }
    *slot = claimed;
    slot->meta = static_cast<std::uint16_t>(oldName.size() | (number << 4));
    ++shard.count;
    ++names_;
  };
  // The fold itself first.
  {
    const std::uint64_t hash = hashOf(plain.bytes, plain.length);
    Shard& shard = shards_[shardOf(hash)];
    Slot* slot = find(shard, plain, hash);
    if (slot == nullptr || slot->length() == 0) {
      record(shard, slot, plain, hash, 0);
      return {shown(0), NameOutcome::Folded};
    }
    if (slot->length() == oldName.size() &&
        std::memcmp(slot->oldUpper, claimed.oldUpper, oldName.size()) == 0) {
      return {shown(slot->number()), NameOutcome::Repeated};
    }
  }
  // Then the numbers, one digit more at a time.
  const std::size_t baseLength = baseLengthOf(plain.bytes, plain.length);
  int lowest = 1;
  for (std::size_t digits = 1; digits <= baseLength && lowest <= kLargestNumber;
       ++digits, lowest *= 10) {
    const int highest = std::min(lowest * 10 - 1, kLargestNumber);
    bool matches = false;
    FormHint& hint = hintOf(plain, baseLength, digits, &matches);
    int number = lowest;
    // Only a name never claimed before may skip numbers: it holds none.
    if (matches && !seen) number = std::max<int>(lowest, hint.next);
    for (; number <= highest; ++number) {
      Key key = plain;
      putNumber(key.bytes, key.length, number);
      const std::uint64_t hash = hashOf(key.bytes, key.length);
      Shard& shard = shards_[shardOf(hash)];
      Slot* slot = find(shard, key, hash);
      if (slot == nullptr || slot->length() == 0) {
        record(shard, slot, key, hash, number);
        // Every number before this one was taken, and this one is now.
        hint.next = static_cast<std::uint16_t>(number + 1);
        return {shown(number), NameOutcome::MadeUnique};
      }
      if (slot->length() == oldName.size() &&
          std::memcmp(slot->oldUpper, claimed.oldUpper, oldName.size()) == 0) {
        return {shown(slot->number()), NameOutcome::Repeated};
      }
    }
    hint.next = static_cast<std::uint16_t>(highest + 1);
  }
  return {shown(0), NameOutcome::NoNameFree};
}

std::size_t UniqueNames::memoryBytes() const {
  return sizeof(*this) + kShards * sizeof(Shard) + kFilterBits / 8 +
         kFormHints * sizeof(FormHint) + slotCount_ * sizeof(Slot);
}

}  // namespace bbs::namefit
