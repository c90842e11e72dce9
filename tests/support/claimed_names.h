// Test support: NAMEFIT's table of unique names, claimed a name at a time
// with the produced name spelled out, so that tests and benchmarks can
// compare names where the program itself only needs the number.
#pragma once

#include "console/base/text.h"
#include "namefit/unique_names.h"

namespace bbs::testing {

/// A produced name, in the letter case of its old name.
struct ProducedName {
  Text name;
  namefit::NameOutcome outcome;
};

/// The table of unique names, keeping the fold it was made with so that a
/// claim can spell the name it produced.
class ClaimedNames : public namefit::UniqueNames {
 public:
  explicit ClaimedNames(const namefit::CharacterFold& fold) : UniqueNames(fold), fold_(fold) {}

  /// The name the file of this old name bears in the run, as claimNumber
  /// gives it: the fold, or the fold numbered, or with NoNameFree the old
  /// name itself; failures are claimNumber's.
  ProducedName claim(const Text& oldName, const CallSite& site = CallSite::current());

 private:
  namefit::CharacterFold fold_;
};

}  // namespace bbs::testing
