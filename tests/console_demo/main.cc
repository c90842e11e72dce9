// A small console program for the real-terminal tests of the console: it
// draws a screen of colours, code page 437 glyphs and a burst of counter
// updates, asks for a reply, and writes what its screen model holds to a
// file, so that a test can compare the terminal's screen with the model.
//
//   console_demo MODEL_FILE [crash]
//
// MODEL_FILE receives the 25 rows of the model as UTF-8 text, then a line
// "cursor ROW COLUMN".  With "crash" the program throws out of main while a
// reply is awaited (the test types the reply that triggers it).  If the
// environment names CONSOLE_DEMO_PID_FILE, the process id is written there
// once the prompt is shown.  The reply "wait" makes it wait for one key,
// as a failure report does, when keyboard and screen are a terminal.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "console/base/cp437.h"
#include "console/base/stop_signals.h"
#include "console/program/program_end.h"
#include "console/program/screen_console.h"
#include "console/program/system_console.h"

namespace {

void writeModel(const bbs::ScreenConsole& console, const char* path) {
  std::ofstream out(path, std::ios::binary);
  const bbs::Screen& screen = console.screen();
  for (int row = 1; row <= bbs::Screen::kRows; ++row) {
    for (int column = 1; column <= bbs::Screen::kColumns; ++column) {
      out << bbs::cp437Utf8(screen.cell(row, column).code);
    }
    out << '\n';
  }
  out << "cursor " << screen.cursorRow() << ' ' << screen.cursorColumn() << '\n';
}

void drawScreen(bbs::Console& console) {
  console.hideKeyLine();
  console.setColour(15, 1);
  console.clearScreen();
  console.setColour(14, 1);
  console.printLine("\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb");
  console.printLine("\xba Console demo \xba");
  console.printLine("\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbc");
  console.setColour(6, 2);
  console.locate(5, 1);
  console.printText("brown on green ");
  console.setColour(20, 0);
  console.printText("blinking red");
  console.setColour(2, 0);
  console.locate(6, 1);
  console.printText("Glyphs: \x01\x02\x03\x04\x05\x06 \x7f \x82\x8a\x9b \xb0\xb1\xb2\xdb");
  // A burst of updates: counters and a progress bar, as a conversion shows.
  for (int line = 1; line <= 200000; ++line) {
    console.locate(8, 10);
    console.printNumber(static_cast<float>(line));
    console.locate(9, 10);
    console.printNumber(static_cast<float>(line / 3));
    if (line % 5000 == 0) {
      console.locate(10, 10 + line / 5000);
      console.printText("\xdd");
    }
  }
  console.setColour(15, 0);
  console.locate(24, 1);
  console.printText("scrolled away");
  console.printLine("");
  console.printLine("Last row before the prompt");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: console_demo MODEL_FILE [crash]\n");
    return 2;
  }
  const bool crash = argc > 2 && std::string(argv[2]) == "crash";
  std::unique_ptr<bbs::Console> opened = bbs::openSystemConsole();
  if (!opened) return 1;
  auto& console = static_cast<bbs::ScreenConsole&>(*opened);
  try {
    drawScreen(console);
    console.setColour(7, 0);
    if (const char* pidFile = std::getenv("CONSOLE_DEMO_PID_FILE")) {
      console.flush();
      std::ofstream(pidFile) << ::getpid() << '\n';
    }
    const bbs::Text reply = console.inputText("Your name");
    if (crash) throw std::runtime_error("crash requested");
    console.printLine("Hello, " + reply + ".");
    if (reply == "wait" && console.isInteractive()) {
      console.writeCharacters("Hit any key");
      console.waitForKey();
      console.lineEnd();
      console.printLine("Key taken");
    }
  } catch (const bbs::EndRequest& end) {
    if (end.isBreak) {
      console.writeCharacters("*Break*");
      console.lineEnd();
    }
  }
  writeModel(console, argv[1]);
  // A stop signal from outside ends the demo as it ends the programs: the
  // terminal back first, then the signal's own action.
  opened.reset();
  bbs::passOnStopSignal();
  return 0;
}
