// Room console/, on all the rooms below: the wiring that joins them for the
// two programs (Console, ScreenConsole, runProgram, the one start-up of
// both modes in program_main.h, the command line, the Del command).
//
// The Console: the one 80-column by 25-row colour text screen and keyboard
// that both programs draw with.  Rows and columns are counted from 1; the
// cursor's column may be 81, "past the end" of a row whose column 80 has just
// been written.  Colours are 0-15 (16-31 blinking) on 0-15.
//
// This is the interface the programs and the program ends use.  The real
// console (a screen model shown on a terminal, or a stream of the printed
// characters when the output is not a terminal) implements it, and tests can
// implement it too.
#pragma once

#include "console/base/failure.h"
#include "console/base/text.h"

namespace bbs {

class Console {
 public:
  virtual ~Console() = default;

  /// Blanks the screen in the current colours; cursor to row 1, column 1.
  virtual void clearScreen() = 0;

  /// Makes sure the soft-key line on row 25 is not shown.
  virtual void hideKeyLine() = 0;

  /// Sets the colours of later output; fails with "Illegal function call"
  /// for a foreground outside 0-31 or a background outside 0-15.
  virtual void setColour(int foreground, int background,
                         const CallSite& site = CallSite::current()) = 0;

  /// Moves the cursor; fails with "Illegal function call" for a row outside
  /// 1-24 (25 while the soft-key line is hidden) or a column outside 1-80.
  virtual void locate(int row, int column, const CallSite& site = CallSite::current()) = 0;

  /// Prints the text by the fit rule; the cursor stays behind it.
  virtual void printText(const Text& text) = 0;

  /// Prints the text by the fit rule, then a line end.
  virtual void printLine(const Text& text) = 0;

  /// Prints the number in the console number style, then a line end.
  virtual void printNumber(float number) = 0;

  /// Moves the print position forward to a column by printing blanks.
  virtual void tabTo(int column) = 0;

  /// Shows the prompt and "? " and returns one acceptable reply; a break
  /// typed at the prompt ends the program through endOnBreak.
  virtual Text inputText(const Text& prompt) = 0;

  // What the program ends need of the console.

  /// Writes the characters at the cursor by the character rule, without the
  /// fit rule (the failure report and "*Break*").
  virtual void writeCharacters(const Text& text) = 0;

  /// Makes one line end: column 1 of the next row, scrolling at row 24.
  virtual void lineEnd() = 0;

  /// True when the keyboard is the console's input and the screen its
  /// output: only then does a failure end wait for a key.
  virtual bool isInteractive() const = 0;

  /// Empties the keyboard buffer, waits for one key press and does not show
  /// it ("Hit any key to return to system").
  virtual void waitForKey() = 0;

  /// Brings the display up to date with everything printed so far.
  virtual void flush() = 0;
};

}  // namespace bbs
