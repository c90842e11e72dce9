// NAMEFIT's two progress displays.
//
// Row 16, while the listing is folded: the label "  Building Temp File for
// Rename Bat " in columns 1 to 36, then one block (character 221) for each
// step in columns 40 to 79.  Each step prints the label, moves the
// progress column on and prints a block there; when the block lands in column 79, columns 39
// to 79 are blanked and the bar starts again from column 40.  So a block in
// column 79 is wiped as soon as it is drawn.
//
// Row 18, while the rename batch is written: the label "Writing Rename.Bat
// ---- Deleting Tmp" in columns 1 to 36 and one block at column 40, drawn
// again for every changed name.
//
// Both draw only what differs from what is already on the screen: after each
// call the screen, cursor included, is exactly what drawing every step in
// full would leave, at a fraction of the cost (one listing line is up to 15
// steps, and a listing may have millions of lines).
#pragma once

#include "console/program/console.h"

namespace bbs::namefit {

/// The column left of the first progress block; the bar restarts from here.
inline constexpr int kProgressStartColumn = 39;

/// Where the bars stand and what of them the screen already shows (so that
/// drawing it again can be left out: the screen then looks exactly as if
/// it had been drawn again).
struct ProgressBars {
  /// Column of the last progress block printed (row 16, or row 18).
  int progressColumn = kProgressStartColumn;
  /// True once "  Building Temp File for Rename Bat " stands on row 16.
  bool foldLabelShown = false;
  /// True once row 18 holds its label and its one block.
  bool batchProgressShown = false;
};

/// The progress block: the left half block of code page 437.
inline constexpr char kProgressBlock = static_cast<char>(221);

/// Row 16's label (36 characters).
inline constexpr const char* kFoldProgressLabel = "  Building Temp File for Rename Bat ";

/// Row 18's label (36 characters).
inline constexpr const char* kBatchProgressLabel = "Writing Rename.Bat ---- Deleting Tmp";

/// Advances the bar on row 16 by the steps (1 or more) and leaves the cursor
/// at row 17, column 1, as the steps drawn one by one would.
void advanceFoldProgress(Console& console, ProgressBars& bars, int steps);

/// Shows row 18's label and its block at column 40, leaves progressColumn at
/// 39 and the cursor at row 19, column 1.
void showBatchProgress(Console& console, ProgressBars& bars);

}  // namespace bbs::namefit
