#include "namefit/unique_names.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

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

/// One small table.  While claims wait (waiting > 0) its slots hold the
/// waiting names in order, not yet hashed, and count is 0.
struct UniqueNames::Shard {
  std::unique_ptr<Slot[]> slots;
  std::uint32_t capacity = 0;
  std::uint32_t count = 0;
  std::uint32_t waiting = 0;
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

std::uint16_t tagOf(std::uint64_t hash) { return (hash >> 40) & 1 ? kTagBit : std::uint16_t{0}; }

std::uint32_t homeOf(std::uint64_t hash, std::uint32_t capacity) {
  return static_cast<std::uint32_t>(((hash & 0xFFFFFFFFULL) * capacity) >> 32);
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

// Records of one kind spread over 2^kShardBits small open-addressed tables
// (linear probing), each grown by a fifth when it is four fifths full, as
// the slots are: a record costs at most half as much again as its size, and
// growing copies one small table at a time.  Traits give a record's home as
// a 32-bit fraction of its table (homeOfRecord, which must agree with
// homeOfHash for the hash it was added under) and whether a place holds a
// record (used); a table's top hash bits choose its small table.
template <typename Record, typename Traits>
class RecordTable {
 public:
  static constexpr unsigned kShardBits = 8;

  RecordTable() : shards_(new Shard[std::size_t{1} << kShardBits]) {}

  /// The first record from the hash's home on, up to the first free place,
  /// for which matches(record) holds; null when there is none.
  template <typename Matches>
  Record* find(std::uint64_t hash, Matches matches) const {
    const Shard& shard = shards_[hash >> (64 - kShardBits)];
    if (shard.capacity == 0) return nullptr;
    std::uint32_t at = placeOf(Traits::homeOfHash(hash), shard.capacity);
    for (;;) {
      Record& record = shard.records[at];
      if (!Traits::used(record)) return nullptr;
      if (matches(record)) return &record;
      if (++at == shard.capacity) at = 0;
    }
  }

  /// Adds the record under the hash, growing its small table first when it
  /// is four fifths full; on failure to get memory, raises std::bad_alloc
  /// and leaves the table as it was.
  void add(std::uint64_t hash, const Record& record) {
    Shard& shard = shards_[hash >> (64 - kShardBits)];
    if ((shard.count + 1) * 5ULL > shard.capacity * 4ULL) {
      resize(shard, shard.capacity == 0 ? 8 : shard.capacity + shard.capacity / 5);
    }
    put(shard.records.get(), shard.capacity, record);
    ++shard.count;
  }

  /// The bytes the table holds.
  std::size_t memoryBytes() const {
    return (std::size_t{1} << kShardBits) * sizeof(Shard) + recordCount_ * sizeof(Record);
  }

 private:
  struct Shard {
    std::unique_ptr<Record[]> records;
    std::uint32_t capacity = 0;
    std::uint32_t count = 0;
  };

  static std::uint32_t placeOf(std::uint32_t home, std::uint32_t capacity) {
    return static_cast<std::uint32_t>((std::uint64_t{home} * capacity) >> 32);
  }

  static void put(Record* records, std::uint32_t capacity, const Record& record) {
    std::uint32_t at = placeOf(Traits::homeOfRecord(record), capacity);
    while (Traits::used(records[at])) {
      if (++at == capacity) at = 0;
    }
    records[at] = record;
  }

  void resize(Shard& shard, std::uint32_t capacity) {
    std::unique_ptr<Record[]> records(new Record[capacity]());
    for (std::uint32_t i = 0; i < shard.capacity; ++i) {
      if (Traits::used(shard.records[i])) put(records.get(), capacity, shard.records[i]);
    }
    recordCount_ += capacity - shard.capacity;
    shard.records = std::move(records);
    shard.capacity = capacity;
  }

  std::unique_ptr<Shard[]> shards_;
  std::size_t recordCount_ = 0;
};

}  // namespace

/// A form of numbered names and the first of its numbers not known to be
/// taken: the produced name, upper-cased, with the places of its last
/// digits blank (as no name holds a blank, that also tells where they
/// are), and in 16 bits the number of digits (1 to 4; 0 for a free place)
/// and that first number (up to one past the form's last).
struct UniqueNames::FormRecord {
  unsigned char form[kLongestName];
  std::uint16_t digitsAndNext;

  static constexpr unsigned kNextBits = 13;
  static_assert(kLargestNumber + 1 < (1 << kNextBits));
  unsigned digits() const { return digitsAndNext >> kNextBits; }
  int next() const { return digitsAndNext & ((1u << kNextBits) - 1); }
  void setNext(int next) {
    digitsAndNext = static_cast<std::uint16_t>((digits() << kNextBits) | unsigned(next));
  }
};

namespace {

// The hash of a form: its bytes' hash, told apart by the number of digits.
std::uint64_t formHashOf(const unsigned char (&form)[UniqueNames::kLongestName], unsigned digits) {
  return hashOf(form) ^ (digits * 0x9e3779b97f4a7c15ULL);
}

}  // namespace

struct UniqueNames::FormTable {
  struct Traits {
    static bool used(const FormRecord& record) { return record.digits() != 0; }
    static std::uint32_t homeOfHash(std::uint64_t hash) { return static_cast<std::uint32_t>(hash); }
    static std::uint32_t homeOfRecord(const FormRecord& record) {
      return homeOfHash(formHashOf(record.form, record.digits()));
    }
  };
  RecordTable<FormRecord, Traits> records;
};

// An old name given a number, as the numbers table holds it: bits 20 to 39
// of the old name's hash in the top 20 bits (never all zero, which marks a
// free place) and the number in the low 12.  The hash's top bits choose the
// small table and the 20 bits the home in it, so a record can be moved
// without its name.
struct UniqueNames::NumberTable {
  static constexpr unsigned kNumberBits = 12;
  static_assert(UniqueNames::kLargestNumber < (1 << kNumberBits));

  static std::uint32_t fingerprintOf(std::uint64_t oldHash) {
    const std::uint32_t bits = static_cast<std::uint32_t>(oldHash >> 20) & 0xFFFFF;
    return (bits == 0 ? 1 : bits) << kNumberBits;
  }
  struct Traits {
    static bool used(std::uint32_t record) { return record != 0; }
    static std::uint32_t homeOfHash(std::uint64_t hash) { return fingerprintOf(hash); }
    static std::uint32_t homeOfRecord(std::uint32_t record) {
      return record & ~((1u << kNumberBits) - 1);
    }
  };
  RecordTable<std::uint32_t, Traits> records;
};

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
      forms_(new FormTable),
      numbers_(new NumberTable),
      scratch_(new std::vector<Slot>) {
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
  key->length =
      pad == nullptr ? kLongestName : static_cast<const unsigned char*>(pad) - slot.oldName;
  if (slot.ownFold()) {
    std::memcpy(key->bytes, slot.oldName, kLongestName);
  } else {
    for (std::size_t i = 0; i < kLongestName; ++i) key->bytes[i] = keyOf_[slot.oldName[i]];
  }
  if (slot.numberCode() != 0) {
    putNumber(key->bytes, key->length, static_cast<int>(slot.numberCode()) - 1);
  }
}

UniqueNames::Slot* UniqueNames::find(Shard& shard, const Key& key, std::uint64_t hash) const {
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
  // The names recorded or waiting are known shard by shard; the others
  // will come about names / kShards to a shard, give or take a few percent.
  // A shard gets room for a tenth more of those still to come at four
  // fifths full (22 bytes a name) and for the names it knows at three
  // quarters (21 bytes a name), which leaves nearly every shard without a
  // grow.  A shard whose names wait is made that size, larger or smaller;
  // one whose names are hashed only grows, when it must.
  const std::size_t known = names_ + waitingNames_;
  const std::size_t share = (names > known ? names - known : 0) / kShards + 1;
  for (std::size_t i = 0; i < kShards; ++i) {
    Shard& shard = shards_[i];
    const std::size_t held = std::size_t{shard.count} + shard.waiting;
    const std::size_t needed = (held + share) * 5 / 4 + 1;
    const std::size_t room =
        std::min<std::size_t>(std::max(needed, held * 4 / 3 + share * 11 / 8), UINT32_MAX);
    const bool resized = shard.waiting != 0 ? room != shard.capacity : needed > shard.capacity;
    claimWaiting(i, resized && room > 8 ? static_cast<std::uint32_t>(room) : 0);
  }
  scratch_->clear();
  scratch_->shrink_to_fit();
}

void UniqueNames::resize(Shard& shard, std::uint32_t capacity) {
  std::unique_ptr<Slot[]> slots(new Slot[capacity]());
  Key key;
  for (std::uint32_t i = 0; i < shard.capacity; ++i) {
    const Slot& slot = shard.slots[i];
    if (!slot.used()) continue;
    // A name that is its own fold, without a number, is its key.
    std::uint64_t hash;
    if ((slot.meta & (kOwnFold | kNumberCodeBits)) == kOwnFold) {
      hash = hashOf(slot.oldName);
    } else {
      slotKey(slot, &key);
      hash = hashOf(key.bytes);
    }
    std::uint32_t at = homeOf(hash, capacity);
    while (slots[at].used()) {
      if (++at == capacity) at = 0;
    }
    slots[at] = slot;
  }
  slotCount_ += capacity - shard.capacity;
  shard.slots = std::move(slots);
  shard.capacity = capacity;
}

void UniqueNames::record(Shard& shard, Slot* slot, const Slot& claimed, const Key& key,
                         std::uint64_t hash, unsigned numberCode) {
  // Four fifths full at most, so that a probe stays short.
  if ((shard.count + 1) * 5ULL > shard.capacity * 4ULL) {
    grow(shard);
    slot = find(shard, key, hash);
  }
  *slot = claimed;
  slot->meta =
      static_cast<std::uint16_t>(kUsed | tagOf(hash) | (claimed.meta & kOwnFold) | numberCode);
  ++shard.count;
  ++names_;
  if (numberCode != 0 || !claimed.ownFold()) onlyOwnFolds_ = false;
}

void UniqueNames::checkName(std::string_view oldName, const CallSite& site) {
  if (oldName.size() > kLongestName || oldName.find(kPad) != std::string_view::npos) {
    raiseFailure(FailureCode::IllegalFunctionCall, site);
  }
}

UniqueNames::Claim UniqueNames::claimNumber(std::string_view oldName, const CallSite& site) {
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
  Slot claimed;
  Key plain;
  prepare(oldName, &claimed, &plain);
  const std::uint64_t hash = hashOf(plain.bytes);
  Shard& shard = shards_[shardOf(hash)];
  if (!onlyOwnFolds_ || (waitOnlyOwnFolds_ && !claimed.ownFold()) || shard.count != 0) {
    claimPending();
    const NameOutcome outcome = claimPrepared(claimed, plain, hash).outcome;
    laterMadeUnique_ += outcome == NameOutcome::MadeUnique;
    laterWithoutName_ += outcome == NameOutcome::NoNameFree;
    return;
  }
  // Unhashed names need no free slots among them: the slots are grown an
  // eighth at a time once nine tenths full, so that waiting costs 18 to 20
  // bytes a name.  They get the room a table needs when they are hashed.
  if ((shard.waiting + 1) * 10ULL > shard.capacity * 9ULL) {
    const std::uint32_t capacity = shard.capacity < 16 ? 16 : shard.capacity + shard.capacity / 8;
    std::unique_ptr<Slot[]> slots(new Slot[capacity]());
    std::copy_n(shard.slots.get(), shard.waiting, slots.get());
    slotCount_ += capacity - shard.capacity;
    shard.slots = std::move(slots);
    shard.capacity = capacity;
  }
  shard.slots[shard.waiting++] = claimed;
  ++waitingNames_;
}

void UniqueNames::claimPending() {
  if (waitingNames_ == 0) return;
  for (std::size_t shard = 0; shard < kShards; ++shard) claimWaiting(shard, 0);
  scratch_->clear();
  scratch_->shrink_to_fit();
}

void UniqueNames::claimWaiting(std::size_t shardIndex, std::uint32_t capacity) {
  Shard& shard = shards_[shardIndex];
  if (shard.waiting == 0) {
    if (capacity > shard.capacity) resize(shard, capacity);
    return;
  }
  // The waiting names move out of the slots, into new ones when the shard
  // is to have another size (never too few for its names), else into the
  // scratch list and back.
  const std::uint32_t needed = static_cast<std::uint32_t>(shard.waiting * 5ULL / 4 + 1);
  if (capacity != 0 || shard.capacity < needed) capacity = std::max(capacity, needed);
  std::unique_ptr<Slot[]> waiting;
  if (capacity != 0 && capacity != shard.capacity) {
    waiting = std::move(shard.slots);
    shard.slots.reset(new Slot[capacity]());
    slotCount_ = slotCount_ + capacity - shard.capacity;
    shard.capacity = capacity;
  } else {
    scratch_->assign(shard.slots.get(), shard.slots.get() + shard.waiting);
    std::fill_n(shard.slots.get(), shard.capacity, Slot{});
  }
  const Slot* const names = waiting != nullptr ? waiting.get() : scratch_->data();
  // The table holds only names that claimed their own fold, without a
  // number, and the waiting names of one key are all in this shard, in
  // the order they were listed: a name whose key is taken by the same old
  // name is that name listed again, and holds it.  One whose key is taken
  // by another old name (the same letters in other cases) would be given a
  // number, which depends on every claim listed before it: it is left out
  // and the table is marked as claimed out of order.
  Key key;
  for (std::uint32_t i = 0; i < shard.waiting; ++i) {
    const Slot& claimed = names[i];
    if (claimed.ownFold()) {
      std::memcpy(key.bytes, claimed.oldName, kLongestName);
    } else {
      for (std::size_t b = 0; b < kLongestName; ++b) key.bytes[b] = keyOf_[claimed.oldName[b]];
    }
    const std::uint64_t hash = hashOf(key.bytes);
    Slot* slot = find(shard, key, hash);
    if (slot->used()) {
      if (std::memcmp(slot->oldName, claimed.oldName, kLongestName) != 0) {
        claimedOutOfOrder_ = true;
      }
      continue;
    }
    *slot = claimed;
    slot->meta = static_cast<std::uint16_t>(kUsed | tagOf(hash) | (claimed.meta & kOwnFold));
    if (!claimed.ownFold()) onlyOwnFolds_ = false;
    ++shard.count;
    ++names_;
  }
  waitingNames_ -= shard.waiting;
  shard.waiting = 0;
}

void UniqueNames::restartInListingOrder() {
  // The old tables go before the new ones are made, so that both are never
  // held at once.
  shards_.reset();
  forms_.reset();
  numbers_.reset();
  shards_.reset(new Shard[kShards]);
  forms_.reset(new FormTable);
  numbers_.reset(new NumberTable);
  scratch_->clear();
  scratch_->shrink_to_fit();
  waitingNames_ = 0;
  onlyOwnFolds_ = true;
  waitOnlyOwnFolds_ = true;
  claimedOutOfOrder_ = false;
  laterMadeUnique_ = 0;
  laterWithoutName_ = 0;
  names_ = 0;
  slotCount_ = 0;
  namesTried_ = 0;
}

UniqueNames::Slot* UniqueNames::holderOf(const Key& key) {
  ++namesTried_;
  const std::uint64_t hash = hashOf(key.bytes);
  Slot* slot = find(shards_[shardOf(hash)], key, hash);
  return slot != nullptr && slot->used() ? slot : nullptr;
}

int UniqueNames::numberGivenBefore(const Slot& claimed, const Key& plain, std::uint64_t oldHash) {
  // A record of another old name may bear the same 20 bits: the slot of
  // the numbered name tells whose number it is.
  const std::uint32_t fingerprint = NumberTable::fingerprintOf(oldHash);
  int given = kNoNumber;
  numbers_->records.find(oldHash, [&](std::uint32_t record) {
    if ((record & ~((1u << NumberTable::kNumberBits) - 1)) != fingerprint) return false;
    const int number = static_cast<int>(record & ((1u << NumberTable::kNumberBits) - 1));
    Key key = plain;
    if (!putNumber(key.bytes, key.length, number)) return false;
    const Slot* slot = holderOf(key);
    if (slot == nullptr || std::memcmp(slot->oldName, claimed.oldName, kLongestName) != 0) {
      return false;
    }
    given = static_cast<int>(slot->numberCode()) - 1;
    return true;
  });
  return given;
}

int UniqueNames::claimFirstFree(const Slot& claimed, const Key& plain, std::size_t baseLength,
                                std::size_t digits) {
  const int lowest = lowestOf(digits);
  const int highest = std::min(lowest == 0 ? 9 : lowest * 10 - 1, kLargestNumber);
  FormRecord form;
  std::memcpy(form.form, plain.bytes, kLongestName);
  std::memset(form.form + baseLength - digits, kPad, digits);
  form.digitsAndNext = static_cast<std::uint16_t>(digits << FormRecord::kNextBits);
  const std::uint64_t formHash = formHashOf(form.form, static_cast<unsigned>(digits));
  FormRecord* const known = forms_->records.find(formHash, [&](const FormRecord& record) {
    return record.digitsAndNext >> FormRecord::kNextBits == digits &&
           std::memcmp(record.form, form.form, kLongestName) == 0;
  });
  const int first = known != nullptr ? known->next() : lowest;
  // Every number below the search's end is taken from now on: the form
  // starts there next time.  A form is recorded once a search has passed a
  // taken number in it; until then its first number is the one to try.
  const auto noteTaken = [&](int end) {
    if (known != nullptr) {
      known->setNext(end);
    } else if (end > first + 1 || (end == highest + 1 && end > first)) {
      form.setNext(end);
      forms_->records.add(formHash, form);
    }
  };
  for (int number = first; number <= highest; ++number) {
    Key key = plain;
    putNumber(key.bytes, key.length, number);
    // Never a device name: a file cannot bear one.  Such a number counts
    // as taken.
    if (namesDevice(std::string_view(reinterpret_cast<const char*>(key.bytes), key.length))) {
      continue;
    }
    ++namesTried_;
    const std::uint64_t hash = hashOf(key.bytes);
    Shard& shard = shards_[shardOf(hash)];
    Slot* slot = find(shard, key, hash);
    if (slot == nullptr || !slot->used()) {
      record(shard, slot, claimed, key, hash, static_cast<unsigned>(number) + 1);
      noteTaken(number + 1);
      return number;
    }
  }
  noteTaken(highest + 1);
  return kNoNumber;
}

UniqueNames::Claim UniqueNames::claimPrepared(const Slot& claimed, const Key& plain,
                                              std::uint64_t plainHash) {
  // The fold itself first.
  ++namesTried_;
  Shard& shard = shards_[shardOf(plainHash)];
  Slot* slot = find(shard, plain, plainHash);
  if (slot == nullptr || !slot->used()) {
    record(shard, slot, claimed, plain, plainHash, 0);
    return {NameOutcome::Folded, kNoNumber};
  }
  if (std::memcmp(slot->oldName, claimed.oldName, kLongestName) == 0) {
    return {NameOutcome::Repeated,
            slot->numberCode() == 0 ? kNoNumber : static_cast<int>(slot->numberCode()) - 1};
  }
  // An old name given a number before gets it again: every name a search
  // would try before it is still taken, by other old names.
  const std::uint64_t oldHash = hashOf(claimed.oldName);
  const int given = numberGivenBefore(claimed, plain, oldHash);
  if (given != kNoNumber) return {NameOutcome::Repeated, given};
  // Then the numbers, one digit more at a time.  This old name holds none
  // of them, so the first free one is its name.
  const std::size_t baseLength = baseLengthOf(plain.bytes, plain.length);
  for (std::size_t digits = 1; digits <= baseLength && lowestOf(digits) <= kLargestNumber;
       ++digits) {
    const int number = claimFirstFree(claimed, plain, baseLength, digits);
    if (number != kNoNumber) {
      numbers_->records.add(
          oldHash, NumberTable::fingerprintOf(oldHash) | static_cast<std::uint32_t>(number));
      return {NameOutcome::MadeUnique, number};
    }
  }
  return {NameOutcome::NoNameFree, kNoNumber};
}

std::size_t UniqueNames::memoryBytes() const {
  return sizeof(*this) + kShards * sizeof(Shard) + slotCount_ * sizeof(Slot) + sizeof(FormTable) +
         forms_->records.memoryBytes() + sizeof(NumberTable) + numbers_->records.memoryBytes() +
         scratch_->capacity() * sizeof(Slot);
}

}  // namespace bbs::namefit
