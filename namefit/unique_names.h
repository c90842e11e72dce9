// The names produced in one run of the fold, kept so that no two listed
// files are given the same name.  Produced names are compared without
// regard to letter case, as DOS and ISO 9660 match them; old names as they
// are listed, byte for byte, so that a name listed again in other letters
// (readme~.txt after README~.TXT) is another file, and gets a unique name
// rather than one a file system without case would take for the first's.
//
// A produced name is the fold of its old name, or, when that is taken by a
// file of another old name, a unique name of the same form and length: the
// extension (from the last ".") is kept and the last characters of the name
// part are replaced by the first number that gives a free name (A_B.TXT
// taken: A_0.TXT, A_1.TXT, ... A_9.TXT, A10.TXT, ... 999.TXT).  Numbers run
// from 0 to kLargestNumber, each in as few digits as it takes, as far as
// those fit the name part; a number that would make a device name (COM~.ZIP
// beside COM!.ZIP: not COM1.ZIP) is passed over.  When every such name is
// taken the old name gets none (NoNameFree) and the file keeps its old name,
// which no produced name can be: it holds a character the fold replaces.
//
// Memory: this is the only part of the run that grows with the listing.
// A slot is 16 bytes: the old name as listed (at most 14 characters,
// padded with blanks, which no name holds) and 16 bits holding the number
// that made it unique, whether the old name is its own fold, and two bits of
// its hash.  The produced name is not stored; it is the fold of the stored
// old name with that number, so a slot identifies its old name exactly and
// costs no more than the old name itself.  The slots are split over kShards
// small open-addressed tables (linear probing), each grown by a fifth when
// it is 80% full: no table is ever less than two thirds full once it has
// grown, so the slots cost at most 24 bytes per name, and growing copies one
// small table at a time rather than the whole set.  A run that knows how
// many names will come makes room for them at once (reserve), at about 22
// bytes a name, so that claiming them grows next to nothing.  A probe compares a
// slot's hash bits first, and the name of a slot that is its own fold as
// two words, so that passing over a slot costs little.
//
// Speed: finding the first free number could mean trying thousands of
// taken ones for every name of a listing whose names crowd one form
// (IMG-0001.JPG beside IMG_0001.JPG ... IMG_4095.JPG).  Two structures of
// fixed size, whatever the listing, keep that short without changing which
// name is chosen: a cache that remembers, for a form with a given number of
// digits, how far its numbers are known to be taken, and a filter of the old
// names given a number so far.  The cache may be used only by an old name
// the filter has never seen, as only such a name cannot hold one of the
// numbers it skips; any other name tries every number from the first.  (A
// name that holds its plain fold is found there before any number is tried,
// so only names given a number need be in the filter.)  Both are part of
// the table's fixed cost (a 4 MiB filter, 1.1 MiB of hints), which does not
// grow with the listing; their pages are touched only when names collide.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "console/base/text.h"

namespace bbs::namefit {

/// For each character of an old name, the character the fold puts in its
/// place in the produced name (one for one, so lengths never change).  The
/// fold makes no blank of another character.
using CharacterFold = std::array<unsigned char, 256>;

/// What claiming an old name gave.
enum class NameOutcome {
  Folded,      // the fold itself, first produced now
  Repeated,    // the same old name, byte for byte, was claimed before: its name again
  MadeUnique,  // the fold was taken by another old name: a unique name
  NoNameFree,  // the fold and every unique name of its form are taken
};

/// A produced name, in the letter case of its old name.
struct ProducedName {
  Text name;
  NameOutcome outcome;
};

class UniqueNames {
 public:
  /// The longest old name the table holds.
  static constexpr std::size_t kLongestName = 14;
  /// The largest number that makes a name unique.
  static constexpr int kLargestNumber = 4095;
  /// The number of small tables the slots are spread over.
  static constexpr std::size_t kShards = 1024;

  explicit UniqueNames(const CharacterFold& fold);
  ~UniqueNames();
  UniqueNames(const UniqueNames&) = delete;
  UniqueNames& operator=(const UniqueNames&) = delete;

  /// What claiming an old name gave, without the produced name itself:
  /// the number that made it unique (kNoNumber for the fold itself).
  struct Claim {
    NameOutcome outcome;
    int number;
  };
  static constexpr int kNoNumber = -1;

  /// The name the file of this old name bears in the run: its fold when that
  /// is free or already its own, else a unique name; with NoNameFree the
  /// old name itself is returned and nothing is recorded.  An empty old name
  /// gives the empty name and is not recorded; an old name longer than
  /// kLongestName, or one holding a blank, fails with "Illegal function
  /// call".
  ProducedName claim(const Text& oldName,
                     const CallSite& site = CallSite::current());

  /// The same claim, giving the number in place of the name: the produced
  /// name is numberedName(fold of oldName, number), or the fold itself for
  /// kNoNumber (the old name itself with NoNameFree).  For callers that
  /// hold the fold already.
  Claim claimNumber(std::string_view oldName,
                    const CallSite& site = CallSite::current());

  /// Claims the old name as claimNumber does, but later: the claims wait in
  /// a small batch, in order, while the table fetches the memory each will
  /// look at, and are made when the batch is full, at claimPending, or
  /// before any other claim.  For a run of claims whose results are not
  /// needed (the names the fold leaves as they are, claimed first).
  void claimLater(std::string_view oldName,
                  const CallSite& site = CallSite::current());

  /// Fetches into the processor's caches the memory that claiming this old
  /// name will look at first, so that the claim, made soon after, need not
  /// wait for it.  Changes nothing; a name the table cannot hold is passed
  /// over.
  void prefetch(std::string_view oldName) const;

  /// Makes the claims that claimLater left waiting.
  void claimPending();

  /// How many of the claims that claimLater left waiting gave a unique
  /// name, and how many gave none (NoNameFree), once they are made: when
  /// both are 0, every old name claimed later holds its own fold.
  std::size_t laterMadeUnique() const { return laterMadeUnique_; }
  std::size_t laterWithoutName() const { return laterWithoutName_; }

  /// Makes room for this many old names in all, those recorded included,
  /// so that claiming the rest need not grow the table name by name; the
  /// slots then cost about 22 bytes a name.  Changes no claim's outcome;
  /// never takes room away.
  void reserve(std::size_t names);

  /// How many old names are recorded (claims still waiting not counted).
  std::size_t size() const { return names_; }

  /// The bytes this table holds, slots and bookkeeping.
  std::size_t memoryBytes() const;

 private:
  struct Slot;
  struct Shard;
  struct Key;
  struct FormHint;
  struct Pending;

  /// How many claims claimLater lets wait.
  static constexpr std::size_t kPendingClaims = 32;

  /// Fails with "Illegal function call" for a name the table cannot hold.
  static void checkName(std::string_view oldName, const CallSite& site);
  /// Fetches the home slot of the key with this hash into the caches.
  void prefetchHome(std::uint64_t hash) const;
  /// The claim of a prepared old name, its plain key and that key's hash.
  Claim claimPrepared(const Slot& claimed, const Key& plain, std::uint64_t hash);

  /// The produced name a slot stands for.
  void slotKey(const Slot& slot, Key* key) const;
  /// The claimed old name, as listed, and its plain fold, upper-cased, as a key.
  void prepare(std::string_view oldName, Slot* claimed, Key* plain) const;
  /// The slot holding the key, else the free slot where it would go; null
  /// while the shard has no slots.
  Slot* find(Shard& shard, const Key& key, std::uint64_t hash) const;
  /// Records the claimed old name at the key (whose free slot find gave) as
  /// the name with this number code.
  void record(Shard& shard, Slot* slot, const Slot& claimed, const Key& key,
              std::uint64_t hash, unsigned numberCode);
  /// Gives the shard a fifth more slots (8 at first) and moves its names.
  void grow(Shard& shard);
  /// Gives the shard this many slots, at least as many as it has, and moves
  /// its names.
  void resize(Shard& shard, std::uint32_t capacity);
  /// True when the old name may have been given a number before.
  bool seenBefore(const Slot& claimed) const;
  /// Records in the filter that the old name was given a number.
  void markSeen(const Slot& claimed);
  /// The form of the produced name when its last digits are a number.
  FormHint formOf(const Key& plain, std::size_t baseLength, std::size_t digits) const;
  /// The place of the cache where the form's hint is kept.
  FormHint& placeOf(const FormHint& form) const;
  /// Notes that the form's numbers below next are taken, unless the place
  /// holds another form's hint that saves more.
  void rememberHint(const FormHint& form, int next);
  /// True when both are hints of one form with one number of digits.
  static bool sameForm(const FormHint& a, const FormHint& b);
  /// How many numbers the hint lets a search skip; 0 for an unused place.
  static int worthOf(const FormHint& hint);

  CharacterFold fold_;
  /// For each character of an old name, the character its produced name
  /// holds in the key: the fold of the letter in upper case.
  CharacterFold keyOf_;
  /// Memory from calloc, whose pages the system gives zeroed when first
  /// touched: the filter and the hints cost nothing until names collide.
  struct FreeMemory {
    void operator()(void* memory) const;
  };
  std::unique_ptr<Shard[]> shards_;
  std::unique_ptr<std::uint64_t[], FreeMemory> seenFilter_;
  std::unique_ptr<FormHint[], FreeMemory> formHints_;
  std::unique_ptr<Pending[]> pending_;
  std::size_t pendingCount_ = 0;
  std::size_t laterMadeUnique_ = 0;
  std::size_t laterWithoutName_ = 0;
  std::size_t names_ = 0;
  std::size_t slotCount_ = 0;
};

/// The fold of a name, one character for one.
Text applyFold(const CharacterFold& fold, const Text& name);

/// The name with the last characters of its name part (before the last
/// ".") replaced by the digits of the number, or the empty text when the
/// digits do not fit the name part.
Text numberedName(const Text& name, int number);

}  // namespace bbs::namefit
