#include "namefit/unique_names.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "namefit/dos_names.h"

namespace bbs::namefit {

namespace {

// What fills a name's bytes past its end.  No name holds a blank (a name
// field ends at its first blank), so the padding also gives the length.
constexpr unsigned char kPad = ' ';

// A slot's 16 bits besides its name.
constexpr std::uint16_t kNumberCodeBits = 0x1FFF;  // 0: the fold itself; n + 1: number n
constexpr std::uint16_t kOwnFold = 0x2000;         // the old name is its own fold
constexpr std::uint16_t kTagBit = 0x4000;          // a bit of the key's hash
constexpr std::uint16_t kUsed = 0x8000;            // the slot holds a name

static_assert(UniqueNames::kLargestNumber + 1 <= kNumberCodeBits);

}  // namespace

struct UniqueNames::Slot {
  unsigned char oldName[kLongestName];  // as listed, padded with blanks
  std::uint16_t meta;

  bool used() const { return (meta & kUsed) != 0; }
  unsigned numberCode() const { return meta & kNumberCodeBits; }
  bool ownFold() const { return (meta & kOwnFold) != 0; }
};

/// A produced name, upper-cased and padded with blanks, as the table
/// compares and hashes it; built on the stack so that a look-up allocates
/// nothing.
struct UniqueNames::Key {
  unsigned char bytes[kLongestName];
  std::size_t length = 0;

  bool operator==(const Key& other) const {
    return std::memcmp(bytes, other.bytes, kLongestName) == 0;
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

/// A claim that claimLater left waiting, prepared.
struct UniqueNames::Pending {
  Slot claimed;
  Key plain;
  std::uint64_t hash;
};

struct UniqueNames::Shard {
  std::unique_ptr<Slot[]> slots;
  std::uint32_t capacity = 0;
  std::uint32_t count = 0;
};

namespace {

std::uint64_t hashOf(const unsigned char (&bytes)[UniqueNames::kLongestName]) {
  // A name has at most 14 bytes, padded: two words, each multiplied by its
  // own odd constant, then mixed by MurmurHash3's finaliser so that every
  // bit of the name reaches the high bits (the shard) and the low ones (the
  // home slot).  A loop over the bytes would cost more than the probe.
  static_assert(UniqueNames::kLongestName > 8 && UniqueNames::kLongestName <= 16);
  std::uint64_t low;
  std::uint64_t high = 0;
  std::memcpy(&low, bytes, 8);
  std::memcpy(&high, bytes + 8, UniqueNames::kLongestName - 8);
  std::uint64_t hash = (low * 0x9e3779b97f4a7c15ULL) ^ (high * 0xc2b2ae3d27d4eb4fULL);
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdULL;
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ULL;
  hash ^= hash >> 33;
  return hash;
}

std::size_t shardOf(std::uint64_t hash) { return hash >> 54; }

std::uint16_t tagOf(std::uint64_t hash) {
  return (hash >> 40) & 1 ? kTagBit : std::uint16_t{0};
}

std::uint32_t homeOf(std::uint64_t hash, std::uint32_t capacity) {
  return static_cast<std::uint32_t>(((hash & 0xFFFFFFFFULL) * capacity) >> 32);
}

// The filter of old names given a number: 2^25 bits (4 MiB), three bits a
// name, all three in one 64-byte line of the filter so that a look-up
// misses the cache once rather than three times; it errs for about 1 name
// in 200 at two million names, fewer below.
constexpr std::size_t kFilterBits = std::size_t{1} << 25;
constexpr std::size_t kFilterLineBits = 512;
constexpr std::size_t kFilterLines = kFilterBits / kFilterLineBits;
static_assert(kFilterLines == std::size_t{1} << 16);
// The cache of form hints: 2^16 entries, a form at the place its hash gives.
constexpr std::size_t kFormHints = std::size_t{1} << 16;

// The bit of the filter line that the name's i-th probe sets.
std::size_t filterBit(std::uint64_t hash, std::uint32_t i) {
  return (hash >> (16 + 9 * i)) & (kFilterLineBits - 1);
}

// Where the name part ends: the position of the last ".", or the length.
std::size_t baseLengthOf(const unsigned char* bytes, std::size_t length) {
  for (std::size_t i = length; i > 0; --i) {
    if (bytes[i - 1] == '.') return i - 1;
  }
  return length;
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

// The smallest number written with this many digits: 0 for one digit,
// else 10, 100, 1000, ...
int lowestOf(std::size_t digits) {
  int lowest = 1;
  for (std::size_t i = 1; i < digits; ++i) lowest *= 10;
  return digits == 1 ? 0 : lowest;
}

template <typename T>
T* zeroedArray(std::size_t count) {
  void* memory = std::calloc(count, sizeof(T));
  if (memory == nullptr) throw std::bad_alloc();
  return static_cast<T*>(memory);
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

void UniqueNames::FreeMemory::operator()(void* memory) const { std::free(memory); }

UniqueNames::UniqueNames(const CharacterFold& fold)
    : fold_(fold),
      shards_(new Shard[kShards]),
      seenFilter_(zeroedArray<std::uint64_t>(kFilterBits / 64)),
      formHints_(zeroedArray<FormHint>(kFormHints)),
      pending_(new Pending[kPendingClaims]) {
  static_assert(sizeof(Slot) == 16, "a slot is 16 bytes");
  // The padding folds to itself, so that a key's padding is its name's.
  fold_[kPad] = kPad;
  for (int code = 0; code < 256; ++code) {
    keyOf_[code] = fold_[static_cast<unsigned char>(upperCaseLetter(static_cast<char>(code)))];
  }
}

UniqueNames::~UniqueNames() = default;

void UniqueNames::prepare(std::string_view oldName, Slot* claimed, Key* plain) const {
  std::memset(claimed->oldName, kPad, kLongestName);
  std::memcpy(claimed->oldName, oldName.data(), oldName.size());
  bool ownFold = true;
  for (std::size_t i = 0; i < kLongestName; ++i) {
    plain->bytes[i] = keyOf_[claimed->oldName[i]];
    ownFold &= plain->bytes[i] == claimed->oldName[i];
  }
  plain->length = oldName.size();
  claimed->meta = ownFold ? kOwnFold : 0;
}

void UniqueNames::slotKey(const Slot& slot, Key* key) const {
  const void* pad = std::memchr(slot.oldName, kPad, kLongestName);
  key->length = pad == nullptr ? kLongestName
                               : static_cast<const unsigned char*>(pad) - slot.oldName;
  if (slot.ownFold()) {
    std::memcpy(key->bytes, slot.oldName, kLongestName);
  } else {
    for (std::size_t i = 0; i < kLongestName; ++i) key->bytes[i] = keyOf_[slot.oldName[i]];
  }
  if (slot.numberCode() != 0) {
    putNumber(key->bytes, key->length, static_cast<int>(slot.numberCode()) - 1);
  }
}

UniqueNames::Slot* UniqueNames::find(Shard& shard, const Key& key,
                                     std::uint64_t hash) const {
  if (shard.capacity == 0) return nullptr;
  std::uint32_t at = homeOf(hash, shard.capacity);
  const std::uint16_t tag = tagOf(hash);
  // The table is never full, so the probe always meets a free slot.
  Key held;
  for (;;) {
    Slot& slot = shard.slots[at];
    if (!slot.used()) return &slot;
    if ((slot.meta & kTagBit) == tag) {
      // Most names are their own fold: their name is the key as it stands.
      if ((slot.meta & (kOwnFold | kNumberCodeBits)) == kOwnFold) {
        if (std::memcmp(slot.oldName, key.bytes, kLongestName) == 0) return &slot;
      } else {
        slotKey(slot, &held);
        if (held == key) return &slot;
      }
    }
    if (++at == shard.capacity) at = 0;
  }
}

void UniqueNames::grow(Shard& shard) {
  resize(shard, shard.capacity == 0 ? 8 : shard.capacity + shard.capacity / 5);
}

void UniqueNames::reserve(std::size_t names) {
  // A shard takes about names / kShards of them, give or take a few
  // percent.  One that would have to grow for that many gets room for a
  // tenth more at four fifths full (22 bytes a name), which leaves nearly
  // every shard without a grow; the others keep what they have.
  const std::size_t share = names / kShards + 1;
  const std::size_t capacity = share * 11 / 8;
  if (capacity <= 8 || capacity > UINT32_MAX) return;
  for (std::size_t i = 0; i < kShards; ++i) {
    Shard& shard = shards_[i];
    if (share * 5 > shard.capacity * 4ULL && shard.capacity < capacity) {
      resize(shard, static_cast<std::uint32_t>(capacity));
    }
  }
}

void UniqueNames::resize(Shard& shard, std::uint32_t capacity) {
  std::unique_ptr<Slot[]> slots(new Slot[capacity]());
  Key key;
  for (std::uint32_t i = 0; i < shard.capacity; ++i) {
    const Slot& slot = shard.slots[i];
    if (!slot.used()) continue;
    slotKey(slot, &key);
    std::uint32_t at = homeOf(hashOf(key.bytes), capacity);
    while (slots[at].used()) {
      if (++at == capacity) at = 0;
    }
    slots[at] = slot;
  }
  slotCount_ += capacity - shard.capacity;
  shard.slots = std::move(slots);
  shard.capacity = capacity;
}

void UniqueNames::record(Shard& shard, Slot* slot, const Slot& claimed,
                         const Key& key, std::uint64_t hash, unsigned numberCode) {
  // Four fifths full at most, so that a probe stays short.
  if ((shard.count + 1) * 5ULL > shard.capacity * 4ULL) {
    grow(shard);
    slot = find(shard, key, hash);
  }
  *slot = claimed;
  slot->meta = static_cast<std::uint16_t>(kUsed | tagOf(hash) |
                                          (claimed.meta & kOwnFold) | numberCode);
  ++shard.count;
  ++names_;
}

bool UniqueNames::seenBefore(const Slot& claimed) const {
  const std::uint64_t hash = hashOf(claimed.oldName);
  const std::uint64_t* const line = &seenFilter_[(hash & 0xFFFF) * (kFilterLineBits / 64)];
  for (std::uint32_t i = 0; i < 3; ++i) {
    const std::size_t bit = filterBit(hash, i);
    if ((line[bit / 64] & (std::uint64_t{1} << (bit % 64))) == 0) return false;
  }
  return true;
}

void UniqueNames::markSeen(const Slot& claimed) {
  const std::uint64_t hash = hashOf(claimed.oldName);
  std::uint64_t* const line = &seenFilter_[(hash & 0xFFFF) * (kFilterLineBits / 64)];
  for (std::uint32_t i = 0; i < 3; ++i) {
    const std::size_t bit = filterBit(hash, i);
    line[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
}

UniqueNames::FormHint UniqueNames::formOf(const Key& plain, std::size_t baseLength,
                                           std::size_t digits) const {
  FormHint form{};
  std::memcpy(form.form, plain.bytes, kLongestName);
  for (std::size_t i = baseLength - digits; i < baseLength; ++i) form.form[i] = 0;
  form.length = static_cast<std::uint8_t>(plain.length);
  form.digits = static_cast<std::uint8_t>(digits);
  return form;
}

UniqueNames::FormHint& UniqueNames::placeOf(const FormHint& form) const {
  const std::uint64_t hash = hashOf(form.form) ^ (form.digits * 0x9e3779b97f4a7c15ULL);
  return formHints_[hash % kFormHints];
}

bool UniqueNames::sameForm(const FormHint& a, const FormHint& b) {
  return a.length == b.length && a.digits == b.digits &&
         std::memcmp(a.form, b.form, kLongestName) == 0;
}

// How many numbers the hint lets a search skip.
int UniqueNames::worthOf(const FormHint& hint) {
  if (hint.length == 0) return 0;
  return hint.next - lowestOf(hint.digits);
}

void UniqueNames::rememberHint(const FormHint& form, int next) {
  FormHint& place = placeOf(form);
  FormHint hint = form;
  hint.next = static_cast<std::uint16_t>(next);
  // Another form's hint gives way only to one that saves more, so that the
  // hints of crowded forms outlive those of forms met once.
  if (sameForm(place, form) || worthOf(hint) > worthOf(place)) place = hint;
}

void UniqueNames::checkName(std::string_view oldName, const CallSite& site) {
  if (oldName.size() > kLongestName || oldName.find(kPad) != std::string_view::npos) {
    raiseFailure(FailureCode::IllegalFunctionCall, site);
  }
}

UniqueNames::Claim UniqueNames::claimNumber(std::string_view oldName,
                                            const CallSite& site) {
  checkName(oldName, site);
  claimPending();
  if (oldName.empty()) return {NameOutcome::Folded, kNoNumber};
  Slot claimed;
  Key plain;
  prepare(oldName, &claimed, &plain);
  return claimPrepared(claimed, plain, hashOf(plain.bytes));
}

void UniqueNames::claimLater(std::string_view oldName, const CallSite& site) {
  checkName(oldName, site);
  if (oldName.empty()) return;
  Pending& pending = pending_[pendingCount_++];
  prepare(oldName, &pending.claimed, &pending.plain);
  pending.hash = hashOf(pending.plain.bytes);
  prefetchHome(pending.hash);
  if (pendingCount_ == kPendingClaims) claimPending();
}

void UniqueNames::prefetch(std::string_view oldName) const {
  if (oldName.empty() || oldName.size() > kLongestName ||
      oldName.find(kPad) != std::string_view::npos) {
    return;
  }
  Slot claimed;
  Key plain;
  prepare(oldName, &claimed, &plain);
  prefetchHome(hashOf(plain.bytes));
}

void UniqueNames::prefetchHome(std::uint64_t hash) const {
  const Shard& shard = shards_[shardOf(hash)];
  if (shard.capacity != 0) __builtin_prefetch(&shard.slots[homeOf(hash, shard.capacity)]);
}

void UniqueNames::claimPending() {
  for (std::size_t i = 0; i < pendingCount_; ++i) {
    const NameOutcome outcome =
        claimPrepared(pending_[i].claimed, pending_[i].plain, pending_[i].hash).outcome;
    laterMadeUnique_ += outcome == NameOutcome::MadeUnique;
    laterWithoutName_ += outcome == NameOutcome::NoNameFree;
  }
  pendingCount_ = 0;
}

UniqueNames::Claim UniqueNames::claimPrepared(const Slot& claimed, const Key& plain,
                                              std::uint64_t plainHash) {
  const auto sameOldName = [&](const Slot& slot) {
    return std::memcmp(slot.oldName, claimed.oldName, kLongestName) == 0;
  };
  const auto numberOf = [](const Slot& slot) {
    return slot.numberCode() == 0 ? kNoNumber : static_cast<int>(slot.numberCode()) - 1;
  };
  // The fold itself first.
  {
    const std::uint64_t hash = plainHash;
    Shard& shard = shards_[shardOf(hash)];
    Slot* slot = find(shard, plain, hash);
    if (slot == nullptr || !slot->used()) {
      record(shard, slot, claimed, plain, hash, 0);
      return {NameOutcome::Folded, kNoNumber};
    }
    if (sameOldName(*slot)) return {NameOutcome::Repeated, numberOf(*slot)};
  }
  // Then the numbers, one digit more at a time.
  const bool seen = seenBefore(claimed);
  const std::size_t baseLength = baseLengthOf(plain.bytes, plain.length);
  for (std::size_t digits = 1; digits <= baseLength && lowestOf(digits) <= kLargestNumber;
       ++digits) {
    const int lowest = lowestOf(digits);
    const int highest = std::min(lowest == 0 ? 9 : lowest * 10 - 1, kLargestNumber);
    const FormHint form = formOf(plain, baseLength, digits);
    const FormHint& known = placeOf(form);
    int number = lowest;
    // Only a name never given a number before may skip numbers: it holds
    // none of them.
    if (!seen && sameForm(known, form)) number = std::max<int>(lowest, known.next);
    for (; number <= highest; ++number) {
      Key key = plain;
      putNumber(key.bytes, key.length, number);
      // Never a device name: a file cannot bear one.  Such a number counts
      // as taken, for the hints too.
      if (namesDevice(std::string_view(reinterpret_cast<const char*>(key.bytes),
                                       key.length))) {
        continue;
      }
      const std::uint64_t hash = hashOf(key.bytes);
      Shard& shard = shards_[shardOf(hash)];
      Slot* slot = find(shard, key, hash);
      if (slot == nullptr || !slot->used()) {
        record(shard, slot, claimed, key, hash, static_cast<unsigned>(number) + 1);
        markSeen(claimed);
        // Every number before this one was taken, and this one is now.
        rememberHint(form, number + 1);
        return {NameOutcome::MadeUnique, number};
      }
      if (sameOldName(*slot)) return {NameOutcome::Repeated, numberOf(*slot)};
    }
    rememberHint(form, highest + 1);
  }
  return {NameOutcome::NoNameFree, kNoNumber};
}

ProducedName UniqueNames::claim(const Text& oldName, const CallSite& site) {
  const Claim claimed = claimNumber(oldName, site);
  if (claimed.outcome == NameOutcome::NoNameFree) return {oldName, claimed.outcome};
  const Text folded = applyFold(fold_, oldName);
  return {claimed.number == kNoNumber ? folded : numberedName(folded, claimed.number),
          claimed.outcome};
}

std::size_t UniqueNames::memoryBytes() const {
  return sizeof(*this) + kShards * sizeof(Shard) + kFilterBits / 8 +
         kFormHints * sizeof(FormHint) + slotCount_ * sizeof(Slot);
}

}  // namespace bbs::namefit
