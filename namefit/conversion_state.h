// The run state of one NAMEFIT run, shared by the main flow, the fold of each
// listing line and the rename batch writer: one instance for the whole run,
// made of parts that each function takes only as far as it needs them.
//
// The names produced so far are kept in a compact table, the only part of
// the run that grows with the listing (16 bytes a name, at most 24 with the
// table's slack), so that no two files are given the same name.
#pragma once

#include "namefit/name_folding.h"
#include "namefit/progress_bar.h"
#include "namefit/unique_names.h"

namespace bbs::namefit {

/// What the run counts, and what of it the screen already shows.  The
/// counters are shown on rows 13 and 14 from column 38.
struct RunCounters {
  /// Listing lines handled by the conversion pass: copied or folded.
  long linesProcessed = 0;
  /// Characters that the fold replaced by "_".
  long charsConverted = 0;
  /// Change-list entries whose listed name changed: a new name that
  /// differs from the old (an entry kept under its old name, for want of a
  /// free unique name, is only left out).
  long namesChanged = 0;
  /// Names given a unique name because their fold was another file's.
  long namesMadeUnique = 0;
  /// Changed entries left out of the rename batch (listed in Rname.txt).
  long entriesLeftOut = 0;
  /// The characters-converted count shown on row 14; -1 before the first,
  /// so that showing it again can be left out.
  long charsConvertedShown = -1;
};

struct ConversionState {
  RunCounters counters;
  ProgressBars progress;
  /// Every name produced in the run, by the old name that produced it.
  UniqueNames producedNames{nameFieldFold()};
  /// True once every name of the listing that the fold leaves as it is has
  /// been claimed and each such name holds itself (none was made unique,
  /// as a name listed again in other letters is): claiming it again can
  /// give nothing else.
  bool unchangedNamesClaimed = false;
  /// The line being folded, one buffer for every line of the listing.
  Text foldedLine;
  /// True once the rename batch holds its first line.
  bool batchPreambleWritten = false;
};

}  // namespace bbs::namefit
