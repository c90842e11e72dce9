// A recording Console for tests of the program ends and commands: what was
// written (line ends shown as "\n"), the cursor's column, whether it claims
// to be interactive, and how often a key was awaited.  Drawing operations
// are recorded in the same transcript in a readable form.
#pragma once

#include <string>

#include "console/console.h"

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
  void waitForKey() override { ++keyWaits_; transcript_ += "<key>"; }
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
