#include "namefit/unique_names.h"

#include <algorithm>
#include <bit>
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

std::uint64_t hashOf(const unsigned char (&bytes)[UniqueNames::kLongestName],
                     std::size_t length) {
  // A name has at most 14 bytes: two words (the bytes past its length
  // masked off), each multiplied by its own odd constant, then mixed by
  // MurmurHash3's finaliser so that every bit of the name reaches the high
  // bits (the shard) and the low ones (the home slot).  A name is hashed
  // several times a claim and again whenever its table grows: a loop over
  // its bytes would cost more than the probe.
  static_assert(UniqueNames::kLongestName > 8 && UniqueNames::kLongestName <= 16);
  std::uint64_t low;
  std::uint64_t high = 0;
  std::memcpy(&low, bytes, 8);
  std::memcpy(&high, bytes + 8, UniqueNames::kLongestName - 8);
  // The mask of a word's first `count` bytes in memory order.
  const auto keep = [](std::size_t count) {
    if (count >= 8) return ~std::uint64_t{0};
    if constexpr (std::endian::native == std::endian::big) {
      return count == 0 ? 0 : ~std::uint64_t{0} << (8 * (8 - count));
    }
    return (std::uint64_t{1} << (8 * count)) - 1;
  };
  low &= keep(length);
  high &= length > 8 ? keep(length - 8) : 0;
  std::uint64_t hash = (low * 0x9e3779b97f4a7c15ULL) ^ ((high + length) * 0xc2b2ae3d27d4eb4fULL);
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdULL;
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ULL;
  hash ^= hash >> 33;
  return hash;
}

std::size_t shardOf(std::uint64_t hash) { return hash >> 54; }

// The filter of old names seen: 2^25 bits (4 MiB), three bits a name, all
// three in one 64-byte line of the filter so that a look-up misses the
// cache once rather than three times; it errs for about 1 name in 200 at
// two million names, fewer below.
constexpr std::size_t kFilterBits = std::size_t{1} << 25;
constexpr std::size_t kFilterLineBits = 512;
constexpr std::size_t kFilterLines = kFilterBits / kFilterLineBits;
// The cache of form hints: 2^16 entries, a form at the place its hash gives.
constexpr std::size_t kFormHints = std::size_t{1} << 16;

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
      if (slot.number() == 0) {
        // Most names are plain folds: compare them as they fold, stopping at
        // the first difference.
        std::size_t i = 0;
        while (i < key.length && fold_[slot.oldUpper[i]] == key.bytes[i]) ++i;
        if (i == key.length) return &slot;
      } else {
        slotKey(slot, &held);
        if (held == key) return &slot;
      }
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
  static_assert(kFilterLines == std::size_t{1} << 16 && kFilterLineBits == 512);
  std::uint64_t* const line = &seenFilter_[(hash & 0xFFFF) * (kFilterLineBits / 64)];
  bool seen = true;
  for (std::uint32_t i = 0; i < 3; ++i) {
    const std::size_t bit = (hash >> (16 + 9 * i)) & (kFilterLineBits - 1);
    std::uint64_t& word = line[bit / 64];
    const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
    if ((word & mask) == 0) seen = false;
    word |= mask;
  }
  return seen;
}

UniqueNames::FormHint UniqueNames::formOf(const Key& plain, std::size_t baseLength,
                                           std::size_t digits) const {
  FormHint form{};
  std::memcpy(form.form, plain.bytes, plain.length);
  for (std::size_t i = baseLength - digits; i < baseLength; ++i) form.form[i] = 0;
  form.length = static_cast<std::uint8_t>(plain.length);
  form.digits = static_cast<std::uint8_t>(digits);
  return form;
}

UniqueNames::FormHint& UniqueNames::placeOf(const FormHint& form) const {
  const std::uint64_t hash =
      hashOf(form.form, form.length) ^ (form.digits * 0x9e3779b97f4a7c15ULL);
  return formHints_[hash % kFormHints];
}

bool UniqueNames::sameForm(const FormHint& a, const FormHint& b) {
  return a.length == b.length && a.digits == b.digits &&
         std::memcmp(a.form, b.form, a.length) == 0;
}

// How many numbers the hint lets a search skip.
int UniqueNames::worthOf(const FormHint& hint) {
  if (hint.length == 0) return 0;
  int lowest = 1;
  for (int i = 1; i < hint.digits; ++i) lowest *= 10;
  return hint.next - lowest;
}

void UniqueNames::rememberHint(const FormHint& form, int next) {
  FormHint& place = placeOf(form);
  FormHint hint = form;
  hint.next = static_cast<std::uint16_t>(next);
  // Another form's hint gives way only to one that saves more, so that the
  // hints of crowded forms outlive those of forms met once.
  if (sameForm(place, form) || worthOf(hint) > worthOf(place)) place = hint;
}

ProducedName UniqueNames::claim(const Text& oldName, const CallSite& site) {
  if (oldName.empty()) return {Text(), NameOutcome::Folded};
  if (oldName.size() > kLongestName) {
    raiseFailure(FailureCode::IllegalFunctionCall, site);
  }
  Slot claimed{};
  for (std::size_t i = 0; i < oldName.size(); ++i) {
    claimed.oldUpper[i] = static_cast<unsigned char>(upperCaseLetter(oldName[i]));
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
    const FormHint form = formOf(plain, baseLength, digits);
    const FormHint& known = placeOf(form);
    int number = lowest;
    // Only a name never claimed before may skip numbers: it holds none.
    if (!seen && sameForm(known, form)) number = std::max<int>(lowest, known.next);
    for (; number <= highest; ++number) {
      Key key = plain;
      putNumber(key.bytes, key.length, number);
      const std::uint64_t hash = hashOf(key.bytes, key.length);
      Shard& shard = shards_[shardOf(hash)];
      Slot* slot = find(shard, key, hash);
      if (slot == nullptr || slot->length() == 0) {
        record(shard, slot, key, hash, number);
        // Every number before this one was taken, and this one is now.
        rememberHint(form, number + 1);
        return {shown(number), NameOutcome::MadeUnique};
      }
      if (slot->length() == oldName.size() &&
          std::memcmp(slot->oldUpper, claimed.oldUpper, oldName.size()) == 0) {
        return {shown(slot->number()), NameOutcome::Repeated};
      }
    }
    rememberHint(form, highest + 1);
  }
  return {shown(0), NameOutcome::NoNameFree};
}

std::size_t UniqueNames::memoryBytes() const {
  return sizeof(*this) + kShards * sizeof(Shard) + kFilterBits / 8 +
         kFormHints * sizeof(FormHint) + slotCount_ * sizeof(Slot);
}

}  // namespace bbs::namefit
