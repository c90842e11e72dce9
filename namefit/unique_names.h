// The names produced in one run of the fold, kept so that no two listed
// files are given the same name.  Names are compared without regard to
// letter case, as DOS matches them.
//
// A produced name is the fold of its old name, or, when that is taken by a
// file of another old name, a unique name of the same form and length: the
// extension (from the last ".") is kept and the last characters of the name
// part are replaced by the first number that gives a free name (A_B.TXT
// taken: A_1.TXT, A_2.TXT, ... A_9.TXT, A10.TXT, ... 999.TXT).  Numbers run
// from 1 to kLargestNumber, as far as their digits fit the name part; when
// every such name is taken the old name gets none (NoNameFree).
//
// Memory: this is the only part of the run that grows with the listing.
// A slot is 16 bytes: the old name upper-cased (at most 14 characters) and
// 16 bits holding its length and the number that made it unique.  The
// produced name is not stored; it is the fold of the stored old name with
// that number, so a slot identifies its old name exactly and costs no more
// than the old name itself.  The slots are split over kShards small
// open-addressed tables (linear probing), each grown by a quarter when it
// is 85% full: no table is ever less than 68% full once it has grown, so
// the slots cost at most 24 bytes per name, and growing copies one small
// table at a time rather than the whole set.
//
// Speed: finding the first free number could mean trying thousands of
// taken ones for every name of a listing whose names crowd one form
// (IMG-0001.JPG beside IMG_0001.JPG ... IMG_4095.JPG).  Two structures of
// fixed size, whatever the listing, keep that short without changing which
// name is chosen: a cache that remembers, for a form with a given number of
// digits, how far its numbers are known to be taken, and a filter of the old
// names claimed so far.  The cache may be used only by an old name the
// filter has never seen, as only such a name cannot hold one of the numbers
// it skips; any other name tries every number from the first.  Both are
// part of the table's fixed cost (a 4 MiB filter, 1.1 MiB of hints), which
// does not grow with the listing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "console/base/text.h"

namespace bbs::namefit {

/// For each character of an old name, the character the fold puts in its
/// place in the produced name (one for one, so lengths never change).
using CharacterFold = std::array<unsigned char, 256>;

/// What claiming an old name gave.
enum class NameOutcome {
  Folded,      // the fold itself, first produced now
  Repeated,    // the same old name was claimed before: its name again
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

  /// The name the file of this old name bears in the run: its fold when that
  /// is free or already its own, else a unique name; with NoNameFree the
  /// plain fold is returned and nothing is recorded.  An empty old name
  /// gives the empty name and is not recorded; an old name longer than
  /// kLongestName fails with "Illegal function call".
  ProducedName claim(const Text& oldName,
                     const CallSite& site = CallSite::current());

  /// How many old names are recorded.
  std::size_t size() const { return names_; }

  /// The bytes this table holds, slots and bookkeeping.
  std::size_t memoryBytes() const;

 private:
  struct Slot;
  struct Shard;
  struct Key;
  struct FormHint;

  /// The produced name a slot stands for.
  void slotKey(const Slot& slot, Key* key) const;
  /// The slot holding the key, else the free slot where it would go; null
  /// while the shard has no slots.
  Slot* find(Shard& shard, const Key& key, std::uint64_t hash) const;
  /// Gives the shard a quarter more slots (8 at first) and moves its names.
  void grow(Shard& shard);
  /// Records the old name in the filter; true when it may have been there.
  bool seenBefore(const Slot& claimed);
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
  std::unique_ptr<Shard[]> shards_;
  std::unique_ptr<std::uint64_t[]> seenFilter_;
  std::unique_ptr<FormHint[]> formHints_;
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
