/*
 * Shows two labelled counts; each label's trailing blank falls on column 38 (19 + 20 - 1 and 13 +
 * 26 - 1), where its number then starts.
 */
#include "namefit/batch_summary.h"

namespace bbs::namefit {

void showBatchSummary(Console& console, long namesMadeUnique, long entriesLeftOut) {
  console.locate(21, 19);
  console.printLine("Names Made Unique = ");
  console.locate(21, 38);
  console.printNumber(static_cast<float>(namesMadeUnique));
  console.locate(22, 13);
  console.printLine("Left Out, see Rname.txt = ");
  console.locate(22, 38);
  console.printNumber(static_cast<float>(entriesLeftOut));
}

}  // namespace bbs::namefit
