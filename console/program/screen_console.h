// The Console of both programs: the screen model (console/screen/screen.h)
// shown by a display (display.h there) and a keyboard (keyboard.h there).
// Every operation acts on the model, then lets the display catch up at its
// bounded rate; before a key is awaited and when the console goes, the
// display shows the model exactly.  Tests make one over scripted keys
// (tests/support/test_console.h).
#pragma once

#include <memory>

#include "console/program/console.h"
#include "console/screen/display.h"
#include "console/screen/keyboard.h"
#include "console/screen/screen.h"

namespace bbs {

class ScreenConsole : public Console {
 public:
  struct Options {
    bool interactive = false;  // keyboard and screen both a terminal
  };

  /// A console over the display and the keyboard.
  ScreenConsole(std::unique_ptr<Display> display, std::unique_ptr<Keyboard> keyboard,
                Options options);

  /// Shows the final screen.
  ~ScreenConsole() override;

  ScreenConsole(const ScreenConsole&) = delete;
  ScreenConsole& operator=(const ScreenConsole&) = delete;

  // ---- Console ----
  void clearScreen() override;
  void hideKeyLine() override;
  void setColour(int foreground, int background,
                 const CallSite& site = CallSite::current()) override;
  void locate(int row, int column, const CallSite& site = CallSite::current()) override;
  void printText(const Text& text) override;
  void printLine(const Text& text) override;
  void printNumber(float number) override;
  void tabTo(int column) override;
  Text inputText(const Text& prompt) override;
  void writeCharacters(const Text& text) override;
  void lineEnd() override;
  bool isInteractive() const override { return options_.interactive; }
  void waitForKey() override;
  void flush() override;

  // ---- For tests and the system console ----

  /// The screen model.
  const Screen& screen() const { return screen_; }
  Screen& screen() { return screen_; }

 private:
  Screen screen_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<Keyboard> keyboard_;
  Options options_;
};

}  // namespace bbs
