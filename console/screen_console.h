// The Console of both programs: the screen model (screen.h) shown by a
// display (display.h) and a keyboard (keyboard.h).  Every operation acts on
// the model, then lets the display catch up at its bounded rate; before a
// key is awaited and when the console goes, the display shows the model
// exactly.
//
// In tests, make one with the keys the operator would type and read the
// model back:
//
//   bbs::ScreenConsole console("names.bbs\r1\r");   // keys, as piped bytes
//   console.inputText("Name of .BBS File to Convert ");  // -> "names.bbs"
//   console.screen().rowText(7);           // the 80 codes of row 7
//   console.screen().cell(7, 32).code;     // one cell (code, attribute)
//   console.screen().cursorRow();          // cursor, colours, beepCount()
//   console.printed();                     // all printed text, '\n' per line end
//   console.type("more\r");                // queue keys later
//   console.press(bbs::Key::named(bbs::KeyName::Left));
//
// The keys follow the piped rules: each byte a key, "\r" or "\n" is Enter
// (CR LF counts once), "\x03" is Ctrl-C; once the keys run out, inputText
// ends like a break (endOnBreak throws bbs::EndRequest{true}).  Such a
// console has no display, is not interactive unless asked, and its
// waitForKey takes one queued key.
#pragma once

#include <memory>
#include <string>

#include "console/console.h"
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
  ScreenConsole(std::unique_ptr<Display> display,
                std::unique_ptr<Keyboard> keyboard, Options options);

  /// A console for tests: no display, a scripted keyboard holding the keys,
  /// and a transcript of everything printed.
  explicit ScreenConsole(const std::string& typedKeys = "",
                         bool interactive = false);

  /// Shows the final screen.
  ~ScreenConsole() override;

  ScreenConsole(const ScreenConsole&) = delete;
  ScreenConsole& operator=(const ScreenConsole&) = delete;

  // ---- Console ----
  void clearScreen() override;
  void hideKeyLine() override;
  void setColour(int foreground, int background,
                 const CallSite& site = CallSite::current()) override;
  void locate(int row, int column,
              const CallSite& site = CallSite::current()) override;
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

  /// Everything printed so far, as the codes with '\n' for each line end
  /// (tests' consoles only; empty otherwise).
  const std::string& printed() const { return testTranscript_.characters; }

  /// Queues keys by the piped rules (tests' consoles only; ignored else).
  void type(const std::string& keys);
  /// Queues one key (tests' consoles only; ignored else).
  void press(Key key);

 private:
  Screen screen_;
  std::unique_ptr<Display> display_;
  std::unique_ptr<Keyboard> keyboard_;
  ScriptedKeyboard* scriptedKeyboard_ = nullptr;
  Transcript testTranscript_;
  Options options_;
};

}  // namespace bbs
