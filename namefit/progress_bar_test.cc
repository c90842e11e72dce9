/*
 * Compares the shortened drawing of the two progress bars with a plain drawing of every step. Each
 * test keeps two consoles, one driven by the real functions and one by the step-by-step helpers,
 * and both must agree after the same steps. ProgressBars carries its state from call to call, so a
 * case is a sequence of calls and not a set of separate ones.
 */
#include "namefit/progress_bar.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/test_console.h"

namespace bbs::namefit {
namespace {

/// Row 16 drawn step by step: the label, the next block, and the wipe when
/// the block lands in column 79.
void drawFoldStepsOneByOne(Console& console, int& progressColumn, int steps) {
  for (int step = 0; step < steps; ++step) {
    console.locate(16, 1);
    console.printLine(kFoldProgressLabel);
    ++progressColumn;
    console.locate(16, progressColumn);
    console.printLine(std::string(1, kProgressBlock));
    if (progressColumn == 79) {
      console.locate(16, 39);
      console.printLine(std::string(41, ' '));
      progressColumn = 39;
    }
  }
}

/// Row 18 drawn for one changed name.
void drawBatchStep(Console& console, int& progressColumn) {
  progressColumn = 39;
  console.locate(18, 1);
  console.printLine(kBatchProgressLabel);
  ++progressColumn;
  console.locate(18, progressColumn);
  console.printLine(std::string(1, kProgressBlock));
  progressColumn = 39;
}

void expectSameScreen(const TestConsole& drawn, const TestConsole& reference) {
  EXPECT_TRUE(drawn.screen().cells() == reference.screen().cells());
  // The cursor counts too, as both functions promise where they leave it.
  EXPECT_EQ(drawn.screen().cursorRow(), reference.screen().cursorRow());
  EXPECT_EQ(drawn.screen().cursorColumn(), reference.screen().cursorColumn());
}

TEST(FoldProgress, LeavesTheScreenAsDrawingEveryStepWould) {
  // A sweep has 40 steps, so 39 steps stop at column 78. The steps 15, 15, 15 make 45: one wipe,
  // then 5 blocks, ending at column 44.
  const struct {
    const char* name;
    std::vector<int> steps;
  } cases[] = {
      {"one short name", {4}},
      {"up to column 78", {39}},
      {"the 40th block wipes the bar", {10, 10, 10, 10}},
      {"a wipe in the middle of a name", {15, 15, 15}},
      {"a line that starts with a blank moves one step", {1, 1, 1}},
      {"after a wipe, the next blocks start at column 40", {38, 3, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestConsole drawn;
    TestConsole reference;
    ProgressBars bars;
    int referenceColumn = kProgressStartColumn;
    for (int steps : c.steps) {
      advanceFoldProgress(drawn, bars, steps);
      drawFoldStepsOneByOne(reference, referenceColumn, steps);
      EXPECT_EQ(bars.progressColumn, referenceColumn);
      expectSameScreen(drawn, reference);
    }
  }
}

TEST(FoldProgress, StaysTheSameOverAThousandLinesOfEveryNameLength) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> steps(1, 15);
  TestConsole drawn;
  TestConsole reference;
  ProgressBars bars;
  int referenceColumn = kProgressStartColumn;
  for (int line = 0; line < 1000; ++line) {
    const int lineSteps = steps(random);
    advanceFoldProgress(drawn, bars, lineSteps);
    drawFoldStepsOneByOne(reference, referenceColumn, lineSteps);
    // Stops at the first line whose column differs and names it; cells and cursor are compared
    // once, after the last line.
    ASSERT_EQ(bars.progressColumn, referenceColumn) << "line " << line;
  }
  expectSameScreen(drawn, reference);
}

TEST(BatchProgress, LeavesTheScreenAsDrawingEveryNameWould) {
  TestConsole drawn;
  TestConsole reference;
  ProgressBars bars;
  int referenceColumn = kProgressStartColumn;
  // The second and third calls draw nothing, as batchProgressShown is set by then, yet the screen
  // must match one drawn three times.
  for (int name = 0; name < 3; ++name) {
    showBatchProgress(drawn, bars);
    drawBatchStep(reference, referenceColumn);
    EXPECT_EQ(bars.progressColumn, referenceColumn);
    expectSameScreen(drawn, reference);
  }
}

}  // namespace
}  // namespace bbs::namefit
