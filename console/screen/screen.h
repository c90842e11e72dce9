// Room console/screen, on base alone: the screen model, its transcript, the
// number style, the line editor and keys; no descriptors, no terminfo.
//
// The screen model: a plain value that knows nothing of terminals.
//
// 25 rows of 80 cells, rows and columns counted from 1.  A cell holds a code
// page 437 character code and an attribute byte (bit 7 blink, bits 6-4
// background 0-7, bits 3-0 foreground 0-15).  Rows 1-24 are the text window,
// the only rows that scroll; row 25 never scrolls and holds the soft-key line
// while that is shown.  The cursor's column may be 81: column 80 of its row
// has just been written and the move to the next row waits for the next
// character.  Colours are `foreground` 0-31 (16-31 blinking) on `background`
// 0-15; what is printed, blanked or scrolled in takes the attribute made of
// them.
//
// Every printing operation of the console acts here: the character rule
// with its control codes, the line end and scrolling, the fit rule, the
// console number style, tabTo, locate, setColour, clearScreen and the
// soft-key line.  Beeps are counted (the display sounds one for every change
// of the count), and when a Transcript (transcript.h) is attached it is told
// before every scroll and clear, so that a display that shows a stream
// instead of a screen loses nothing of what was printed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/base/failure.h"
#include "console/base/text.h"
#include "console/screen/transcript.h"

namespace bbs {

/// One screen cell: a character code and its attribute.
struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kWindowRows = 24;  // rows that scroll

  /// A blank screen in light grey on black, cursor at row 1, column 1, the
  /// soft-key line hidden.
  Screen();

  // ---- The console's operations -------------------------------------

  /// Blanks rows 1-24 in the current colours, row 25 too unless the
  /// soft-key line is shown (then it is drawn again); cursor to 1,1.
  void clearScreen();

  /// Hides the soft-key line; blanks row 25 only if it was shown.
  void hideKeyLine();

  /// Shows the soft-key line if hidden, hides it if shown (Ctrl-T).
  void switchKeyLine();

  /// Sets the colours of later output; fails with "Illegal function call"
  /// (nothing changed) for a foreground outside 0-31 or a background
  /// outside 0-15.
  void setColour(int foreground, int background, const CallSite& site = CallSite::current());

  /// Moves the cursor; fails with "Illegal function call" (nothing changed)
  /// for a row outside 1-24 (25 while the soft-key line is hidden) or a
  /// column outside 1-80.
  void locate(int row, int column, const CallSite& site = CallSite::current());

  /// The fit rule, then the text's characters by the character rule.
  void printText(const Text& text);

  /// printText, then a line end.
  void printLine(const Text& text);

  /// The number in the console number style by the fit rule, then a line end.
  void printNumber(float number);

  /// Prints blanks up to column ((n - 1) mod 80) + 1 (1 for n below 1),
  /// after a line end when the cursor already stands beyond it.
  void tabTo(int column);

  /// The characters at the cursor by the character rule, no fit rule.
  void writeCharacters(const Text& text);

  /// One character by the character rule (control codes act).
  void writeCharacter(unsigned char code);

  /// Column 1 of the next row; scrolls rows 1-24 on row 24 and on row 25
  /// (which then moves the cursor to row 24).
  void lineEnd();

  /// Counts one beep.
  void beep() { ++beepCount_; }

  /// Draws the code as its glyph at the cursor, control codes included:
  /// steps 2 and 3 of the character rule (the line editor's echo).
  void drawGlyph(unsigned char code);

  // ---- Direct access, for the line editor and the displays ----------

  /// Puts the code in the current attribute into a cell (1-25, 1-80)
  /// without moving the cursor.
  void putCell(int row, int column, unsigned char code) {
    cells_[index(row, column)] = Cell{code, attribute_};
  }

  /// Moves the cursor anywhere on the screen (row 1-25, column 1-81) with
  /// no checks of the soft-key line.
  void placeCursor(int row, int column) {
    cursorRow_ = row;
    cursorColumn_ = column;
  }

  /// Attaches a transcript (null detaches): from now on it tells this
  /// screen's rows, and hears before every scroll and clear.
  void setTranscript(Transcript* transcript) {
    if (transcript_ != nullptr) transcript_->attach(nullptr);
    transcript_ = transcript;
    if (transcript_ != nullptr) transcript_->attach(this);
  }
  /// The attached transcript, or null.
  Transcript* transcript() const { return transcript_; }

  // ---- State ---------------------------------------------------------

  /// The cell at row 1-25, column 1-80.
  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
  /// All cells, row by row.
  const std::array<Cell, kRows * kColumns>& cells() const { return cells_; }
  /// The codes of one row as a text of 80 characters.
  Text rowText(int row) const;

  /// Row of the next character, 1-25.
  int cursorRow() const { return cursorRow_; }
  /// Column of the next character, 1-81 (81: past the end of the row).
  int cursorColumn() const { return cursorColumn_; }
  /// Colour of characters, 0-31 (16-31 blinking).
  int foreground() const { return foreground_; }
  /// Colour behind characters, 0-15 (shown as 0-7).
  int background() const { return background_; }
  /// The attribute byte that printing gives its cells.
  std::uint8_t attribute() const { return attribute_; }
  /// Whether row 25 shows the soft-key line.
  bool keyLineShown() const { return keyLineShown_; }
  /// Beeps sounded since the screen was made.
  std::uint32_t beepCount() const { return beepCount_; }
  /// Times the text window has scrolled since the screen was made.
  std::uint32_t scrollCount() const { return scrollCount_; }

 private:
  static std::size_t index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kColumns + (column - 1));
  }
  void scrollWindow();
  void blankRow(int row);
  void drawKeyLine();
  void printFitted(const char* characters, std::size_t length);
  void writeRun(const char* characters, std::size_t length);
  /// Moves the cursor (which also ends the past-the-end state).
  void moveCursor(int row, int column);

  std::array<Cell, kRows * kColumns> cells_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  std::uint8_t attribute_ = 0x07;
  bool keyLineShown_ = false;
  std::uint32_t beepCount_ = 0;
  std::uint32_t scrollCount_ = 0;
  Transcript* transcript_ = nullptr;
};

}  // namespace bbs
