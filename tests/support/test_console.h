// Consoles for tests, and the parts they are made of.
//
// TestConsole is the programs' ScreenConsole over keys typed up front and
// no display; read the screen model back:
//
//   bbs::TestConsole console("names.bbs\r1\r");   // keys, as piped bytes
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
// console is not interactive unless asked, and its waitForKey takes one
// queued key.
//
// FakeConsole records, for tests of the program ends and commands, what was
// written (line ends shown as "\n"), the cursor's column, whether it claims
// to be interactive, and how often a key was awaited.  Drawing operations
// are recorded in the same transcript in a readable form.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "console/program/console.h"
#include "console/screen/display.h"
#include "console/screen/keyboard.h"
#include "console/program/screen_console.h"

namespace bbs {

/// Keys from a script: keys and bytes queued up front or later; EndOfInput
/// once the script is used up.
class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  /// Queues the bytes as keys by the bytes-as-keys rule.
  explicit ScriptedKeyboard(std::string_view bytes) { type(bytes); }

  /// Queues the bytes as keys by the bytes-as-keys rule.
  void type(std::string_view bytes);
  /// Queues one key.
  void press(Key key) { keys_.push_back(key); }
  /// Keys queued and not read yet.
  std::size_t waiting() const { return keys_.size(); }

  Key readKey() override;
  /// Nothing: a script has no keys typed ahead by accident, and the keys
  /// queued for later replies must survive a failure report's key wait.
  void discardWaiting() override {}

 private:
  ByteKeyDecoder decoder_;
  std::deque<Key> keys_;
};

/// Shows nothing: the screen model alone.
class NullDisplay : public Display {
 public:
  /// Nothing to show.
  void update(const Screen&) override {}
  /// Nothing to show.
  void show(const Screen&, CursorShape) override {}
};

/// A ScreenConsole over a script of keys, keeping a transcript of everything
/// printed.
class TestConsole : public ScreenConsole {
 public:
  explicit TestConsole(const std::string& typedKeys = "", bool interactive = false)
      : TestConsole(new TranscriptDisplay, new ScriptedKeyboard(typedKeys), interactive) {}

  /// The stream of what was printed so far (console/screen/transcript.h):
  /// the screen's rows as they changed, '\n' ending each line.
  const std::string& printed() const {
    display_->printed.catchUp();
    return display_->printed.text();
  }

  /// Queues keys by the piped rules.
  void type(const std::string& keys) { keyboard_->type(keys); }
  /// Queues one key.
  void press(Key key) { keyboard_->press(key); }

 private:
  /// Shows nothing and keeps the transcript.
  struct TranscriptDisplay : NullDisplay {
    Transcript* transcript() override { return &printed; }
    Transcript printed;
  };

  // The console owns both; the pointers stay valid as long as it lives.
  TestConsole(TranscriptDisplay* display, ScriptedKeyboard* keyboard, bool interactive)
      : ScreenConsole(std::unique_ptr<Display>(display), std::unique_ptr<Keyboard>(keyboard),
                      Options{interactive}),
        display_(display),
        keyboard_(keyboard) {}

  TranscriptDisplay* display_;
  ScriptedKeyboard* keyboard_;
};

}  // namespace bbs

namespace bbs::testing {
class FakeConsole : public Console {
 public:
  /// Everything written, in order; each line end is "\n".
  const std::string& transcript() const { return transcript_; }
  /// The cursor's column, counted from 1.
  int column() const { return column_; }
  /// How many times waitForKey was called.
  int keyWaits() const { return keyWaits_; }
  /// How many times flush was called.
  int flushes() const { return flushes_; }
  /// Makes isInteractive answer so (false at first).
  void setInteractive(bool interactive) { interactive_ = interactive; }
  /// The replies inputText hands out, in order; "" once they are used up.
  void addReply(const std::string& reply) { replies_ += reply + '\n'; }

  void clearScreen() override;
  void hideKeyLine() override {}
  void setColour(int foreground, int background, const CallSite& site) override;
  void locate(int row, int column, const CallSite& site) override;
  void printText(const Text& text) override { writeCharacters(text); }
  void printLine(const Text& text) override;
  void printNumber(float number) override;
  void tabTo(int column) override;
  Text inputText(const Text& prompt) override;
  void writeCharacters(const Text& text) override;
  void lineEnd() override;
  bool isInteractive() const override { return interactive_; }
  void waitForKey() override {
    ++keyWaits_;
    transcript_ += "<key>";
  }
  void flush() override { ++flushes_; }

 private:
  std::string transcript_;
  std::string replies_;
  int column_ = 1;
  int keyWaits_ = 0;
  int flushes_ = 0;
  bool interactive_ = false;
};

}  // namespace bbs::testing
