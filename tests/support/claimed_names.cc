/*
 * Turns the number claimed for an old name into the produced name: the fold alone for kNoNumber,
 * otherwise the fold with that number.
 */
#include "tests/support/claimed_names.h"

namespace bbs::testing {

ProducedName ClaimedNames::claim(const Text& oldName, const CallSite& site) {
  const Claim claimed = claimNumber(oldName, site);
  if (claimed.outcome == namefit::NameOutcome::NoNameFree) return {oldName, claimed.outcome};
  const Text folded = namefit::applyFold(fold_, oldName);
  return {claimed.number == kNoNumber ? folded : namefit::numberedName(folded, claimed.number),
          claimed.outcome};
}

}  // namespace bbs::testing
