// What both programs print for every listing line, on the screen model alone
// and through a terminal display that writes its frames (at its bounded
// rate) to /dev/null: CATFORM's line number on row 22, NAMEFIT's counters on
// rows 13 and 14 and its progress bar on row 16.
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "console/terminal/terminal_display.h"
#include "namefit/conversion_state.h"
#include "namefit/program.h"
#include "namefit/progress_bar.h"
#include "tests/support/test_console.h"
#include "tests/support/xterm_capabilities.h"

namespace bbs {
namespace {

/// The lines of the listing the counters count.
constexpr long kListingLines = 1000000;

/// CATFORM, listing type 1: the number of the line in hand on row 22.
void catformLine(Console& console, long line) {
  static const Text label = "Currently Converting Line Number  :";
  console.locate(22, 1);
  console.printText(label);
  console.printNumber(static_cast<float>(line));
}

/// The line numbers of a listing of a million lines, over and over: the
/// benchmark's many iterations must not reach the numbers of ten million and
/// above, which are printed in the exponent form, far more slowly.
long nextLine(long line) { return line % kListingLines + 1; }

/// NAMEFIT: a folded 12-character name with every other line holding a
/// replaced character, then both counters.
void namefitLine(Console& console, namefit::ConversionState& state) {
  namefit::advanceFoldProgress(console, state.progress, 13);
  state.counters.linesProcessed = nextLine(state.counters.linesProcessed);
  state.counters.charsConverted = state.counters.linesProcessed / 2;
  namefit::showCounters(state.counters, console);
}

/// A console over the screen model alone: no display, no transcript.
std::unique_ptr<ScreenConsole> modelConsole() {
  return std::make_unique<ScreenConsole>(std::make_unique<NullDisplay>(),
                                         std::make_unique<ScriptedKeyboard>(),
                                         ScreenConsole::Options{});
}

/// A console drawing on a terminal that is /dev/null.
std::unique_ptr<ScreenConsole> terminalConsole(int devNull) {
  return std::make_unique<ScreenConsole>(
      std::make_unique<TerminalDisplay>(devNull, testing::xtermCapabilities(), nullptr),
      std::make_unique<ScriptedKeyboard>(), ScreenConsole::Options{});
}

void BM_CatformLineOnTheModel(benchmark::State& state) {
  auto console = modelConsole();
  long line = 0;
  for (auto _ : state) catformLine(*console, line = nextLine(line));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CatformLineOnTheModel);

void BM_CatformLineOnATerminal(benchmark::State& state) {
  const int devNull = ::open("/dev/null", O_WRONLY);
  {
    auto console = terminalConsole(devNull);
    long line = 0;
    for (auto _ : state) catformLine(*console, line = nextLine(line));
    state.SetItemsProcessed(state.iterations());
  }
  ::close(devNull);
}
BENCHMARK(BM_CatformLineOnATerminal);

void BM_NamefitLineOnTheModel(benchmark::State& state) {
  auto console = modelConsole();
  namefit::ConversionState run;
  for (auto _ : state) namefitLine(*console, run);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NamefitLineOnTheModel);

void BM_NamefitLineOnATerminal(benchmark::State& state) {
  const int devNull = ::open("/dev/null", O_WRONLY);
  {
    auto console = terminalConsole(devNull);
    namefit::ConversionState run;
    for (auto _ : state) namefitLine(*console, run);
    state.SetItemsProcessed(state.iterations());
  }
  ::close(devNull);
}
BENCHMARK(BM_NamefitLineOnATerminal);

}  // namespace
}  // namespace bbs
