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
// which is already that file's own on disk.
//
// Memory: this is the only part of the run that grows with the listing.
// A slot is 16 bytes: the old name as listed (at most 14 characters,
// padded with blanks, which no name holds) and 16 bits holding the number
// that made it unique, whether the old name is its own fold (its bytes
// are its produced name's key: upper case, nothing folded), and a bit of
// its hash.  The produced name is not stored; it is the fold of the stored
// old name with that number, so a slot identifies its old name exactly and
// costs no more than the old name itself.  The slots are split over kShards
// small open-addressed tables (linear probing), each grown by a fifth when
// it is 80% full: no table is ever less than two thirds full once it has
// grown, so the slots cost at most 24 bytes per name, and growing copies one
// small table at a time rather than the whole set.  A run that knows how
// many names will come makes room for them at once (reserve), at 21 to 22
// bytes a name, so that claiming them grows next to nothing; the names it
// claims first (claimLater) wait unhashed in their small table's slots, at
// 18 to 20 bytes a name, until then.  A probe compares a slot's hash bit
// first, and the name of a slot that is its own fold as two words, so that
// passing over a slot costs little.
//
// Speed: finding the first free number by trying every number from the
// first would cost, for each name of a listing whose folds crowd one form
// (IMG-0001.JPG beside IMG_0001.JPG ... IMG_4095.JPG), as many tries as
// that form has numbers taken.  Two exact records keep every claim to a
// few look-ups, whatever the listing, without changing which name is
// chosen:
// - for each form (the produced name with its last digits' places left
//   open, and how many digits), the first number not known to be taken.
//   Names are never given up, so the numbers below it stay taken, and a
//   search starts there and moves it on past every taken number it meets:
//   no number of a form is tried twice, and a form whose numbers are all
//   taken is known at once.  A form is recorded only once a search has met
//   a taken number in it (16 bytes, at most 24 with the room to grow);
// - for each old name given a number, 20 bits of its hash and the number
//   (4 bytes, at most 6 with the room): an old name claimed again finds its
//   number there, checked against the slot of that numbered name, rather
//   than in a search that would pass over it.  Only an old name not found
//   there searches, and it can hold none of the numbers it passes.
// Both grow with the names that collide only, a small table at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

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

  /// The claim of the name the file of this old name bears in the run: its
  /// fold when that is free or already its own, else a unique name; with
  /// NoNameFree the old name itself is kept and nothing is recorded.  The
  /// produced name is numberedName(fold of oldName, number), or the fold
  /// itself for kNoNumber (the old name itself with NoNameFree).  An empty
  /// old name gives the empty name and is not recorded; an old name longer
  /// than kLongestName, or one holding a blank, fails with "Illegal function
  /// call".
  Claim claimNumber(std::string_view oldName, const CallSite& site = CallSite::current());

  /// Claims the old name as claimNumber does, but later: before any other
  /// claim, at claimPending, or at reserve.  While the table holds only
  /// names that claimed their own fold without a number, the name waits,
  /// in order, in the slots of its small table, which grows as it would
  /// (copying, not hashing, its names), and the waiting names are hashed a
  /// small table at a time, so that claiming them does not wait for memory
  /// at random.  Any other name, and after restartInListingOrder any name
  /// that is not its own fold, is claimed at once.  For a run of claims
  /// whose results are not needed (the names the fold leaves as they are,
  /// claimed first).  A waiting name whose fold another old name listed
  /// before it holds (the same letters in other cases) is not claimed at
  /// all: claimedOutOfOrder then says so.
  void claimLater(std::string_view oldName, const CallSite& site = CallSite::current());

  /// True when a waiting name met its fold held by another old name while
  /// the waiting names were claimed: its claim, which would have given it
  /// a number depending on every claim listed before it, was not made, and
  /// the claims must be made again after restartInListingOrder.
  bool claimedOutOfOrder() const { return claimedOutOfOrder_; }

  /// Forgets every claim and every waiting name, and from now on lets only
  /// names that are their own fold wait in claimLater, so that a name in
  /// other letters is claimed in the order of the claims.
  void restartInListingOrder();

  /// Makes the claims that claimLater left waiting.
  void claimPending();

  /// How many of the claims made through claimLater gave a unique name,
  /// and how many gave none (NoNameFree): when both are 0, every old name
  /// claimed later holds its own fold.  Claims still waiting are not yet
  /// counted; they can give neither.
  std::size_t laterMadeUnique() const { return laterMadeUnique_; }
  std::size_t laterWithoutName() const { return laterWithoutName_; }

  /// Makes room for this many old names in all, those recorded and those
  /// waiting included, so that claiming the rest need not grow the table
  /// name by name; the slots then cost 21 to 22 bytes a name.  Makes the
  /// claims left waiting, each small table's room made as its names are
  /// hashed.
  /// Changes no claim's outcome; never takes room away.
  void reserve(std::size_t names);

  /// How many old names are recorded (claims still waiting not counted).
  std::size_t size() const { return names_; }

  /// The bytes this table holds, slots and bookkeeping.
  std::size_t memoryBytes() const;

  /// How many produced names the claims so far have looked up: the fold,
  /// each number tried and each number checked for a name claimed again.
  std::size_t namesTried() const { return namesTried_; }

 private:
  struct Slot;
  struct Shard;
  struct Key;
  struct FormRecord;
  struct FormTable;
  struct NumberTable;

  /// Fails with "Illegal function call" for a name the table cannot hold.
  static void checkName(std::string_view oldName, const CallSite& site);
  /// The claim of a prepared old name, its plain key and that key's hash.
  Claim claimPrepared(const Slot& claimed, const Key& plain, std::uint64_t hash);

  /// The produced name a slot stands for.
  void slotKey(const Slot& slot, Key* key) const;
  /// The claimed old name, as listed, and its plain fold, upper-cased, as a key.
  void prepare(std::string_view oldName, Slot* claimed, Key* plain) const;
  /// The slot holding the key, else the free slot where it would go; null
  /// while the shard has no slots.
  Slot* find(Shard& shard, const Key& key, std::uint64_t hash) const;
  /// The slot holding the key, or null when the key is free.
  Slot* holderOf(const Key& key);
  /// Records the claimed old name at the key (whose free slot find gave) as
  /// the name with this number code.
  void record(Shard& shard, Slot* slot, const Slot& claimed, const Key& key, std::uint64_t hash,
              unsigned numberCode);
  /// Claims the names waiting in the shard's slots, hashing them there, or
  /// in new slots when the shard is to have more than capacity.
  void claimWaiting(std::size_t shard, std::uint32_t capacity);
  /// Gives the shard a fifth more slots (8 at first) and moves its names.
  void grow(Shard& shard);
  /// Gives the shard this many slots, at least as many as it has, and moves
  /// its names.
  void resize(Shard& shard, std::uint32_t capacity);
  /// The number the old name (whose plain fold is given) was given before,
  /// else kNoNumber.
  int numberGivenBefore(const Slot& claimed, const Key& plain, std::uint64_t oldHash);
  /// The first free number of the form of the plain fold with this many
  /// digits, recorded for the claimed old name; kNoNumber when every number
  /// of the form is taken.  Moves the form's first number on past the taken
  /// numbers it tries.
  int claimFirstFree(const Slot& claimed, const Key& plain, std::size_t baseLength,
                     std::size_t digits);

  CharacterFold fold_;
  /// For each character of an old name, the character its produced name
  /// holds in the key: the fold of the letter in upper case.
  CharacterFold keyOf_;
  std::unique_ptr<Shard[]> shards_;
  std::unique_ptr<FormTable> forms_;
  std::unique_ptr<NumberTable> numbers_;
  /// How many names claimLater left waiting in the shards' slots.
  std::size_t waitingNames_ = 0;
  /// Where a shard's waiting names go while they are hashed in its slots.
  std::unique_ptr<std::vector<Slot>> scratch_;
  /// True while every name recorded holds its fold without a number and
  /// was its own fold or waited: a waiting name can then only be recorded,
  /// repeated, or met held by another old name (claimedOutOfOrder_),
  /// in whatever order the small tables are hashed.
  bool onlyOwnFolds_ = true;
  /// True once restartInListingOrder has run: only own folds wait.
  bool waitOnlyOwnFolds_ = false;
  /// True once a waiting name met its fold held by another old name.
  bool claimedOutOfOrder_ = false;
  std::size_t laterMadeUnique_ = 0;
  std::size_t laterWithoutName_ = 0;
  std::size_t names_ = 0;
  std::size_t slotCount_ = 0;
  std::size_t namesTried_ = 0;
};

/// The fold of a name, one character for one.
Text applyFold(const CharacterFold& fold, const Text& name);

/// The name with the last characters of its name part (before the last
/// ".") replaced by the digits of the number, or the empty text when the
/// digits do not fit the name part.
Text numberedName(const Text& name, int number);

}  // namespace bbs::namefit
