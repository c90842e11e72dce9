// The renderer's diff: a first frame (everything drawn), a frame with
// nothing changed, and the frames of one listing line of each program (a
// few cells of the counters and of the progress bar changed).
#include <benchmark/benchmark.h>

#include "console/screen/screen.h"
#include "console/terminal/renderer.h"
#include "tests/support/xterm_capabilities.h"

namespace bbs {
namespace {

/// A screen like NAMEFIT's during its pass: banner, labels, counters, bar.
Screen namefitScreen() {
  Screen screen;
  screen.setColour(15, 0);
  for (int row = 1; row <= 7; ++row) {
    screen.locate(row, 21);
    screen.printText("  TBBS DIR FILE CONVERTER - TO ISO-9660 ");
  }
  screen.locate(13, 21);
  screen.printText("Lines Processed = ");
  screen.locate(14, 16);
  screen.printText("Characters Converted = ");
  screen.locate(16, 1);
  screen.printText("  Building Temp File for Rename Bat ");
  return screen;
}

void BM_FirstFrame(benchmark::State& state) {
  const TerminalCapabilities capabilities = testing::xtermCapabilities();
  const Screen screen = namefitScreen();
  std::string out;
  for (auto _ : state) {
    TerminalShadow shadow;
    out.clear();
    renderFrame(capabilities, shadow, screen, CursorShape::Hidden, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FirstFrame);

void BM_UnchangedFrame(benchmark::State& state) {
  const TerminalCapabilities capabilities = testing::xtermCapabilities();
  const Screen screen = namefitScreen();
  TerminalShadow shadow;
  std::string out;
  renderFrame(capabilities, shadow, screen, CursorShape::Hidden, out);
  for (auto _ : state) {
    out.clear();
    renderFrame(capabilities, shadow, screen, CursorShape::Hidden, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_UnchangedFrame);

void BM_CatformLineFrame(benchmark::State& state) {
  const TerminalCapabilities capabilities = testing::xtermCapabilities();
  Screen screen;
  TerminalShadow shadow;
  std::string out;
  renderFrame(capabilities, shadow, screen, CursorShape::Hidden, out);
  long line = 0;
  for (auto _ : state) {
    screen.locate(22, 1);
    screen.printText("Currently Converting Line Number  :");
    // Numbers of a million-line listing, as the programs print them.
    line = line % 1000000 + 1;
    screen.printNumber(static_cast<float>(line));
    out.clear();
    renderFrame(capabilities, shadow, screen, CursorShape::Hidden, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_CatformLineFrame);

void BM_NamefitLineFrame(benchmark::State& state) {
  const TerminalCapabilities capabilities = testing::xtermCapabilities();
  Screen screen = namefitScreen();
  TerminalShadow shadow;
  std::string out;
  renderFrame(capabilities, shadow, screen, CursorShape::Hidden, out);
  long line = 0;
  int column = 40;
  for (auto _ : state) {
    screen.locate(13, 38);
    // Numbers of a million-line listing, as the programs print them.
    line = line % 1000000 + 1;
    screen.printNumber(static_cast<float>(line));
    screen.locate(14, 38);
    screen.printNumber(static_cast<float>(line / 2));
    screen.locate(16, column);
    screen.printText("\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd");
    column = column >= 66 ? 40 : column + 13;
    out.clear();
    renderFrame(capabilities, shadow, screen, CursorShape::Hidden, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_NamefitLineFrame);

}  // namespace
}  // namespace bbs
