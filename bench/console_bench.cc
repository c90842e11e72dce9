// The hot path of both programs' progress displays: counters printed with
// locate and printNumber and a progress mark per line, on the screen model
// alone and through a terminal display writing its frames to /dev/null.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "console/renderer.h"
#include "console/screen_console.h"
#include "console/terminal_display.h"

namespace bbs {
namespace {

// Hand-written terminfo strings, so no terminfo entry is needed. In cursorAddress, %i adds one to
// both parameters: 12 and 29 give ESC[13;30H. The colour strings put one digit after the 3 or 4,
// which is enough for the eight colours 0 to 7.
TerminalCapabilities xtermCapabilities() {
  TerminalCapabilities capabilities;
  capabilities.clearScreen = "\x1b[H\x1b[2J";
  capabilities.resetAttributes = "\x1b[0m";
  capabilities.hideCursor = "\x1b[?25l";
  capabilities.showCursor = "\x1b[?25h";
  capabilities.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
  capabilities.setForeground = "\x1b[3%p1%dm";
  capabilities.setBackground = "\x1b[4%p1%dm";
  capabilities.colours = 8;
  return capabilities;
}

void progressLine(Console& console, int line) {
  console.locate(13, 30);
  console.printNumber(static_cast<float>(line));
  console.locate(14, 30);
  console.printNumber(static_cast<float>(line / 2));
  console.locate(16, 10 + line % 60);
  console.printText("\xdd");
}

void BM_ProgressOnTheModel(benchmark::State& state) {
  ScreenConsole console;
  int line = 0;
  for (auto _ : state) progressLine(console, ++line);
  state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_ProgressOnTheModel);

void BM_ProgressOnATerminal(benchmark::State& state) {
  const int devNull = ::open("/dev/null", O_WRONLY);
  {
    // The inner block destroys the console, and the display it owns, before devNull is closed.
    ScreenConsole console(
        std::make_unique<TerminalDisplay>(devNull, xtermCapabilities(), nullptr),
        std::make_unique<ScriptedKeyboard>(), ScreenConsole::Options{});
    int line = 0;
    for (auto _ : state) progressLine(console, ++line);
    state.SetItemsProcessed(state.iterations() * 5);
  }
  ::close(devNull);
}
BENCHMARK(BM_ProgressOnATerminal);

void BM_FullFrame(benchmark::State& state) {
  const TerminalCapabilities capabilities = xtermCapabilities();
  Screen screen;
  std::string out;
  for (auto _ : state) {
    // A fresh shadow each time holds nothing drawn earlier, so no iteration profits from the frame
    // before it.
    TerminalShadow shadow;
    out.clear();
    renderFrame(capabilities, shadow, screen, CursorShape::Hidden, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FullFrame);

}  // namespace
}  // namespace bbs
