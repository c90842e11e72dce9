// The run state of one NAMEFIT run, shared by the main flow, the fold of each
// listing line and the rename batch writer: one instance for the whole run.
//
// The progress bars live on row 16 (the fold, blocks in columns 40 to 79)
// and row 18 (the batch writer, one block at column 40); progressColumn is
// the column of the last block printed.  The counters are shown on rows 13
// and 14 from column 38.
//
// The names produced so far are kept in a compact table, the only part of
// the run that grows with the listing (16 bytes a name, at most 24 with the
// table's slack), so that no two files are given the same name.
#pragma once

#include "namefit/unique_names.h"

namespace bbs::namefit {

/// For each character of a name field, what the fold puts in its place.
CharacterFold nameFieldFold();

/// The column left of the first progress block; the bar restarts from here.
inline constexpr int kProgressStartColumn = 39;

struct ConversionState {
  /// Column of the last progress block printed (row 16, or row 18).
  int progressColumn = kProgressStartColumn;
  /// Listing lines handled by the conversion pass: copied or folded.
  long linesProcessed = 0;
  /// Characters that the fold replaced by "_".
  long charsConverted = 0;
  /// Names given a unique name because their fold was another file's.
  long namesMadeUnique = 0;
  /// Changed entries left out of the rename batch (listed in Rname.txt).
  long entriesLeftOut = 0;
  /// True once the rename batch holds its first line.
  bool batchPreambleWritten = false;
  /// Every name produced in the run, by the old name that produced it.
  UniqueNames producedNames{nameFieldFold()};
  /// True once every name of the listing that the fold leaves as it is has
  /// been claimed: each such name then holds itself, and claiming it again
  /// can give nothing else.
  bool unchangedNamesClaimed = false;

  // What is already on the screen, so that drawing it again can be left out
  // (the screen then looks exactly as if it had been drawn again).

  /// True once "  Building Temp File for Rename Bat " stands on row 16.
  bool foldLabelShown = false;
  /// True once row 18 holds its label and its one block.
  bool batchProgressShown = false;
  /// The characters-converted count shown on row 14; -1 before the first.
  long charsConvertedShown = -1;
};

}  // namespace bbs::namefit
