// What the operator is told of the rename batch once it is written, on the
// rows below "Directory Processed ........." (row 20): row 21 the names made
// unique, row 22 the entries left out of the batch and where they are
// listed.  The labels end at column 38 and the numbers start there, as the
// counters of rows 13 and 14 do.
#pragma once

#include "console/program/console.h"

namespace bbs::namefit {

/// Shows both counts on rows 21 and 22.
void showBatchSummary(Console& console, long namesMadeUnique, long entriesLeftOut);

}  // namespace bbs::namefit
