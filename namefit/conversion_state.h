// The run state of one NAMEFIT run, shared by the main flow, the fold of each
// listing line and the rename batch writer: one instance for the whole run.
//
// The progress bars live on row 16 (the fold, blocks in columns 40 to 79)
// and row 18 (the batch writer, one block at column 40); progressColumn is
// the column of the last block printed.  The counters are shown on rows 13
// and 14 from column 38.
#pragma once

namespace bbs::namefit {

/// The column left of the first progress block; the bar restarts from here.
inline constexpr int kProgressStartColumn = 39;

struct ConversionState {
  /// Column of the last progress block printed (row 16, or row 18).
  int progressColumn = kProgressStartColumn;
  /// Listing lines handled by the conversion pass: copied or folded.
  long linesProcessed = 0;
  /// Characters that the fold replaced by "_".
  long charsConverted = 0;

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
