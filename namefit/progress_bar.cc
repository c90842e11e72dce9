#include "namefit/progress_bar.h"

#include <string>

namespace bbs::namefit {

namespace {

constexpr int kFoldRow = 16;
constexpr int kBatchRow = 18;
/// The column at which a block wipes the bar.
constexpr int kLastProgressColumn = 79;
/// Columns 39 to 79 of the bar.
constexpr int kBarWidth = kLastProgressColumn - kProgressStartColumn + 1;
/// Blocks that fit before the wipe: columns 40 to 79.
constexpr int kStepsPerSweep = kLastProgressColumn - kProgressStartColumn;

}  // namespace

void advanceFoldProgress(Console& console, ProgressBars& bars, int steps) {
  // Every step prints the label again over itself; once is the same.
  if (!bars.foldLabelShown) {
    console.locate(kFoldRow, 1);
    console.printLine(kFoldProgressLabel);
    bars.foldLabelShown = true;
  }
  const int from = bars.progressColumn;
  const int advanced = from - kProgressStartColumn + steps;
  const int to = kProgressStartColumn + advanced % kStepsPerSweep;
  bars.progressColumn = to;
  if (advanced < kStepsPerSweep) {
    console.locate(kFoldRow, from + 1);
    console.printLine(std::string(static_cast<std::size_t>(steps), kProgressBlock));
    return;
  }
  // At least one wipe: only the blocks after the last one stay.
  console.locate(kFoldRow, kProgressStartColumn);
  console.printLine(std::string(kBarWidth, ' '));
  if (to > kProgressStartColumn) {
    console.locate(kFoldRow, kProgressStartColumn + 1);
    console.printLine(
        std::string(static_cast<std::size_t>(to - kProgressStartColumn), kProgressBlock));
  }
}

void showBatchProgress(Console& console, ProgressBars& bars) {
  bars.progressColumn = kProgressStartColumn;
  // The label and the block stand where they stood for the previous name,
  // and nothing else moves the cursor in between.
  if (bars.batchProgressShown) return;
  console.locate(kBatchRow, 1);
  console.printLine(kBatchProgressLabel);
  console.locate(kBatchRow, kProgressStartColumn + 1);
  console.printLine(std::string(1, kProgressBlock));
  bars.batchProgressShown = true;
}

}  // namespace bbs::namefit
