/*
 * Checks how a text screen of 25 rows by 80 columns moves its cursor, draws, scrolls, colours and
 * clears. Most tests run a table of named cases: each case builds a fresh screen, puts the cursor
 * in place, makes one call and then compares cursor, cells or counters. The central idea is column
 * 81, the place past the end where the cursor rests after column 80 is filled; the next character
 * wraps from there. Rows 1 to 24 form the window that scrolls, while row 25 stays put and can
 * carry the soft-key line.
 */
#include "console/screen/screen.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/failure_of.h"

namespace bbs {
namespace {

using testing::failureOf;
using testing::kNoFailure;
constexpr FailureCode kIllegal = FailureCode::IllegalFunctionCall;

/// A screen with the cursor placed anywhere, past-the-end column included.
Screen screenAt(int row, int column) {
  // The cursor is set with placeCursor because locate refuses column 81, which many cases need as
  // their start.
  Screen screen;
  screen.placeCursor(row, column);
  return screen;
}

/// Puts a different letter at column 1 of every row, to follow scrolling.
void markRows(Screen& screen) {
  for (int row = 1; row <= Screen::kRows; ++row) {
    // Row 1 gets 'A', row 23 'W', row 24 'X' and row 25 'Y'. After one scroll row 1 therefore
    // reads 'B' and row 23 reads 'X', which the scrolling tests look for.
    screen.putCell(row, 1, static_cast<unsigned char>('A' + row - 1));
  }
}

// Being a macro, it reports a failure at the line of the test that used it. The screen argument is
// evaluated twice, so it must have no side effects.
#define EXPECT_CURSOR(screen, row, column)        \
  do {                                            \
    EXPECT_EQ((screen).cursorRow(), (row));       \
    EXPECT_EQ((screen).cursorColumn(), (column)); \
  } while (0)

TEST(CharacterRule, CursorAfterEachCode) {
  struct Case {
    const char* name;
    int row, column;
    // A std::string, not a pointer, so that a case can hold code 0: the last case passes its
    // length of 5 explicitly, or the text would end at its first byte.
    std::string characters;
    int expectedRow, expectedColumn;
  } cases[] = {
      {"plain character", 1, 1, "A", 1, 2},
      {"column 80 leaves the cursor past the end", 5, 80, "A", 5, 81},
      {"the next character moves to the next row", 5, 80, "AB", 6, 2},
      {"bell does not move", 5, 10, "\a", 5, 10},
      {"tab from column 1", 1, 1, "\t", 1, 9},
      {"tab from column 8", 1, 8, "\t", 1, 9},
      {"tab at a tab stop prints at least one blank", 1, 9, "\t", 1, 17},
      {"tab from column 80 ends past the end", 1, 80, "\t", 1, 81},
      {"tab from past the end wraps first", 1, 81, "\t", 2, 9},
      {"line feed is a line end", 3, 40, "\n", 4, 1},
      {"carriage return is a line end", 3, 40, "\r", 4, 1},
      {"line end past the end moves one row", 3, 81, "\r", 4, 1},
      {"code 11 homes", 10, 10, "\x0b", 1, 1},
      {"right", 3, 5, "\x1c", 3, 6},
      {"right from column 80 to the next row", 3, 80, "\x1c", 4, 1},
      {"right from row 24 column 80 does nothing", 24, 80, "\x1c", 24, 80},
      {"left", 3, 5, "\x1d", 3, 4},
      {"left from column 1 to the previous row", 3, 1, "\x1d", 2, 80},
      {"left from row 1 column 1 does nothing", 1, 1, "\x1d", 1, 1},
      {"up", 3, 5, "\x1e", 2, 5},
      {"up from row 1 does nothing", 1, 5, "\x1e", 1, 5},
      {"down", 3, 5, "\x1f", 4, 5},
      {"down from row 24 does nothing", 24, 5, "\x1f", 24, 5},
      {"other control codes are drawn", 1, 1, std::string("\x00\x01\x08\x1b\x7f", 5), 1, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen = screenAt(c.row, c.column);
    screen.writeCharacters(c.characters);
    EXPECT_CURSOR(screen, c.expectedRow, c.expectedColumn);
    // No case here may scroll: the wraps and line ends start above row 24, and at row 24 the
    // cursor codes right and down stay where they are.
    EXPECT_EQ(screen.scrollCount(), 0u);
  }
}

TEST(CharacterRule, DrawsGlyphsAndActsOnControls) {
  Screen screen;
  screen.writeCharacters(std::string("\x01\x08\x1b\x7f\xdd", 5));
  EXPECT_EQ(screen.rowText(1).substr(0, 5), std::string("\x01\x08\x1b\x7f\xdd", 5));

  screen.placeCursor(2, 1);
  // The bell takes no cell, and code 28 steps over column 3 without drawing, so 'c' lands in
  // column 4. The code is written in octal because a hexadecimal escape would swallow the
  // following 'c' as another digit.
  screen.writeCharacters("a\ab\034c");
  EXPECT_EQ(screen.rowText(2).substr(0, 5), "ab c ");
  EXPECT_EQ(screen.beepCount(), 1u);

  screen.putCell(3, 3, 'x');
  // Code 12 clears the screen and homes the cursor, so the 'x' just placed on row 3 must be gone.
  screen.writeCharacter(12);
  EXPECT_EQ(screen.rowText(3), std::string(80, ' '));
  EXPECT_CURSOR(screen, 1, 1);
}

TEST(CharacterRule, EmptyTextChangesNothingWherePastTheEnd) {
  // Past the end of row 25 the cursor's cell lies beyond the screen: the
  // empty text must not touch it.
  for (int row : {3, 25}) {
    SCOPED_TRACE("row " + std::to_string(row));
    Screen screen = screenAt(row, 81);
    // Plain auto makes a copy, so the comparison below is against the cells as they were before
    // the write.
    const auto cells = screen.cells();
    screen.writeCharacters("");
    EXPECT_CURSOR(screen, row, 81);
    EXPECT_EQ(screen.cells(), cells);
  }
}

TEST(CharacterRule, WrapAtRow24Scrolls) {
  Screen screen = screenAt(24, 80);
  markRows(screen);
  // 'x' fills column 80 of row 24 without scrolling. Only 'y' forces the wrap, which lifts 'x' to
  // row 23 before 'y' is drawn in column 1 of row 24.
  screen.writeCharacters("xy");
  EXPECT_CURSOR(screen, 24, 2);
  EXPECT_EQ(screen.cell(23, 80).code, 'x');
  EXPECT_EQ(screen.cell(24, 1).code, 'y');
  EXPECT_EQ(screen.cell(1, 1).code, 'B');
}

TEST(LineEnd, RowsAndScrolling) {
  struct Case {
    const char* name;
    int row;
    int expectedRow;
    bool scrolls;
  } cases[] = {
      {"row 1", 1, 2, false},
      {"row 23", 23, 24, false},
      {"row 24 scrolls and stays", 24, 24, true},
      {"row 25 scrolls and moves to row 24", 25, 24, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen = screenAt(c.row, 37);
    markRows(screen);
    // The colours change after the rows are marked, so that the row scrolled in can be told by its
    // attribute: background 1 in the high four bits and foreground 2 in the low four give 0x12.
    screen.setColour(2, 1);
    screen.lineEnd();
    EXPECT_CURSOR(screen, c.expectedRow, 1);
    EXPECT_EQ(screen.cell(1, 1).code, c.scrolls ? 'B' : 'A');
    EXPECT_EQ(screen.cell(23, 1).code, c.scrolls ? 'X' : 'W');
    EXPECT_EQ(screen.cell(25, 1).code, 'Y');  // row 25 never scrolls
    if (c.scrolls) {
      EXPECT_EQ(screen.cell(24, 1), (Cell{' ', 0x12}));  // blank, new colours
      EXPECT_EQ(screen.cell(24, 80), (Cell{' ', 0x12}));
    } else {
      EXPECT_EQ(screen.cell(24, 1).code, 'X');
    }
  }
}

// A text longer than the 81 - column places left on its row starts on the next row, unless the
// cursor is at column 1 already. At column 75 six characters fit and ten do not; 100 characters at
// column 40 fill row 4 and leave 20 on row 5, so the cursor ends at column 21.
TEST(FitRule, WhereTextsLand) {
  struct Case {
    const char* name;
    int row, column;
    std::size_t length;
    bool line;  // printLine instead of printText
    // Where the text's first character is found after the call, any scroll included: a line
    // printed on row 24 is looked for on row 23.
    int firstRow, firstColumn;
    int expectedRow, expectedColumn;
  } cases[] = {
      {"fits the rest of the row", 3, 75, 6, false, 3, 75, 3, 81},
      {"ten characters at column 75 move to the next row", 3, 75, 10, false, 4, 1, 4, 11},
      {"80 characters at column 1 end past the end", 3, 1, 80, false, 3, 1, 3, 81},
      {"100 characters at column 1 wrap", 3, 1, 100, false, 3, 1, 4, 21},
      {"100 characters at column 40 start a new row", 3, 40, 100, false, 4, 1, 5, 21},
      {"line of 79 at column 1", 3, 1, 79, true, 3, 1, 4, 1},
      {"line of 80 at column 1: no empty row", 3, 1, 80, true, 3, 1, 4, 1},
      {"line on row 24 scrolls", 24, 1, 5, true, 23, 1, 24, 1},
      {"past the end: a line end first", 3, 81, 1, false, 4, 1, 4, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen = screenAt(c.row, c.column);
    std::string text;
    for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
    if (c.line) {
      screen.printLine(text);
    } else {
      screen.printText(text);
    }
    EXPECT_EQ(screen.cell(c.firstRow, c.firstColumn).code, 'a');
    EXPECT_CURSOR(screen, c.expectedRow, c.expectedColumn);
  }
}

TEST(FitRule, EmptyTexts) {
  Screen screen = screenAt(3, 81);
  screen.printText("");
  EXPECT_CURSOR(screen, 3, 81);
  screen.printLine("");  // just a line end, from past the end
  EXPECT_CURSOR(screen, 4, 1);
}

TEST(FitRule, BellOnlyLine) {
  Screen screen = screenAt(5, 10);
  // The text is not empty but fills no column, so the line beeps, leaves row 5 blank and still
  // ends on row 6.
  screen.printLine("\a");
  EXPECT_EQ(screen.beepCount(), 1u);
  EXPECT_EQ(screen.rowText(5), std::string(80, ' '));
  EXPECT_CURSOR(screen, 6, 1);
}

// Prints each text twice, once in one step and once character by character, and expects identical
// screens. The second way serves as the reference, so a change to the one-step write must keep
// wraps, tabs, bells and scrolling the same.
TEST(FitRule, OneStepWriteMatchesTheCharacterRule) {
  std::vector<std::string> texts = {"hello",       std::string(80, 'x'),  "a\tb",
                                    "tab\tat end", std::string(100, 'y'), "bell\a",
                                    "\xdd\xdd\xdd"};
  // Lengths around the blocks the one-step write takes at a time, with
  // codes above 127 and, in some, a line feed at the end of a block.
  for (std::size_t length : {7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 48}) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      // Even positions hold lower-case letters and odd ones codes from 0xb1 to 0xd7, so each block
      // mixes both kinds.
      text += static_cast<char>(i % 2 == 0 ? 'a' + i % 26 : 0xb0 + i % 40);
    }
    texts.push_back(text);
    text[length - 1] = '\n';
    texts.push_back(text);
  }
  for (int column : {1, 30, 75, 80, 81}) {
    for (const auto& text : texts) {
      SCOPED_TRACE(text + " at column " + std::to_string(column));
      // Starting on row 24 makes every wrap or line end scroll, so scrolling is compared as well.
      Screen fast = screenAt(24, column);
      Screen slow = screenAt(24, column);
      fast.setColour(14, 1);
      slow.setColour(14, 1);
      fast.printText(text);
      // The fit rule done by hand, since writeCharacter knows nothing of the text's length. At
      // column 81 no place is left, so any of these texts takes a line end first. The listed
      // columns keep 81 - column from going negative, which the unsigned cast would turn into a
      // huge number.
      if (text.size() > static_cast<std::size_t>(81 - column) && column != 1) slow.lineEnd();
      // Where char is signed, a code above 127 would be negative; the cast gives the code itself.
      for (char c : text) slow.writeCharacter(static_cast<unsigned char>(c));
      EXPECT_EQ(fast.cells(), slow.cells());
      EXPECT_CURSOR(fast, slow.cursorRow(), slow.cursorColumn());
    }
  }
}

TEST(PrintNumber, AtRow22Column36) {
  Screen screen = screenAt(22, 36);
  screen.printNumber(1234);
  // The number is printed with a blank on each side and followed by a line end. The substring
  // counts from 0, so 35 is column 36.
  EXPECT_EQ(screen.rowText(22).substr(35, 6), " 1234 ");
  EXPECT_CURSOR(screen, 23, 1);
}

TEST(PrintNumber, FitRuleTakesTheWholeText) {
  Screen screen = screenAt(4, 77);  // " 1234 " needs 6 columns, 4 are left
  screen.printNumber(1234);
  EXPECT_EQ(screen.rowText(5).substr(0, 6), " 1234 ");
  EXPECT_CURSOR(screen, 6, 1);
}

// Targets above 80 wrap by 80, so 100 becomes 20 and 81 becomes 1, and targets below 1 become 1.
// Only then is the target compared with the cursor: one that lies behind it is reached on the next
// row.
TEST(TabTo, Targets) {
  struct Case {
    const char* name;
    int column, target;
    int expectedRowStep, expectedColumn;
  } cases[] = {
      // clang-format off
      {"forward on the row", 1, 21, 0, 21},
      {"already there", 21, 21, 0, 21},
      {"behind the cursor: next row", 30, 21, 1, 21},
      {"past the end", 81, 5, 1, 5},
      {"beyond 80 wraps around", 1, 100, 0, 20},
      {"81 is column 1", 1, 81, 0, 1},
      {"below 1 is column 1", 10, -5, 1, 1},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen = screenAt(5, c.column);
    screen.tabTo(c.target);
    EXPECT_CURSOR(screen, 5 + c.expectedRowStep, c.expectedColumn);
  }
}

TEST(TabTo, PrintsBlanksInTheCurrentColours) {
  Screen screen;
  screen.writeCharacters(std::string(40, 'x'));
  screen.placeCursor(1, 1);
  screen.setColour(15, 6);
  screen.tabTo(21);
  // Columns 1 to 20 are overwritten with blanks of the new attribute; the target column itself
  // keeps its old character and colours.
  EXPECT_EQ(screen.cell(1, 20), (Cell{' ', 0x6F}));
  EXPECT_EQ(screen.cell(1, 21), (Cell{'x', 0x07}));
}

// The attribute is packed from both numbers. Foreground 20 is 16 + 4: the 16 becomes the blink bit
// 0x80 and 4 stays in the low bits. Background 9 keeps only its low three bits, giving 0x10, so
// the result is 0x94.
TEST(SetColour, RangesAndAttributes) {
  struct Case {
    const char* name;
    int foreground, background;
    FailureCode expectedFailure;
    int expectedAttribute;
  } cases[] = {
      {"light grey on black", 7, 0, kNoFailure, 0x07},
      {"bright white on brown", 15, 6, kNoFailure, 0x6F},
      {"blinking red on light blue", 20, 9, kNoFailure, 0x94},
      {"foreground 31 on 15", 31, 15, kNoFailure, 0xFF},
      {"foreground 32", 32, 0, kIllegal, 0x07},
      {"foreground -1", -1, 0, kIllegal, 0x07},
      {"background 16", 7, 16, kIllegal, 0x07},
      {"background -1", 7, -1, kIllegal, 0x07},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    EXPECT_EQ(failureOf([&] { screen.setColour(c.foreground, c.background); }), c.expectedFailure);
    // Checked after refused calls too: they must leave the starting attribute 0x07 unchanged.
    EXPECT_EQ(screen.attribute(), c.expectedAttribute);
  }
}

TEST(Locate, Ranges) {
  struct Case {
    const char* name;
    int row, column;
    bool keyLineShown;
    FailureCode expectedFailure;
  } cases[] = {
      {"top left", 1, 1, false, kNoFailure},
      {"row 24 column 80", 24, 80, false, kNoFailure},
      {"row 25 with the soft-key line hidden", 25, 1, false, kNoFailure},
      {"row 25 with the soft-key line shown", 25, 1, true, kIllegal},
      {"row 0", 0, 1, false, kIllegal},
      {"row 26", 26, 1, false, kIllegal},
      {"column 0", 1, 0, false, kIllegal},
      {"column 81", 1, 81, false, kIllegal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting past the end of row 10 shows that a refused locate keeps even that cursor position,
    // and that an accepted one leaves it.
    Screen screen = screenAt(10, 81);
    if (c.keyLineShown) screen.switchKeyLine();
    EXPECT_EQ(failureOf([&] { screen.locate(c.row, c.column); }), c.expectedFailure);
    if (c.expectedFailure == kNoFailure) {
      EXPECT_CURSOR(screen, c.row, c.column);
    } else {
      EXPECT_CURSOR(screen, 10, 81);
    }
  }
}

TEST(Locate, LineEndOnRow25ScrollsTheWindow) {
  Screen screen;
  markRows(screen);
  screen.locate(25, 10);
  screen.printLine("end");
  EXPECT_CURSOR(screen, 24, 1);
  EXPECT_EQ(screen.cell(1, 1).code, 'B');
  // Row 25 keeps both its mark and the new text, because only rows 1 to 24 move up; the cursor
  // goes to row 24, not back to row 25.
  EXPECT_EQ(screen.rowText(25).substr(0, 12), "Y        end");
}

TEST(ClearScreen, BlanksEveryRowInTheCurrentColours) {
  Screen screen;
  screen.printText("something");
  screen.locate(25, 5);
  screen.printText("row 25");
  screen.setColour(15, 6);
  screen.clearScreen();
  // ASSERT stops at the first wrong cell instead of reporting up to 2000 of them.
  for (const Cell& cell : screen.cells()) ASSERT_EQ(cell, (Cell{' ', 0x6F}));
  EXPECT_CURSOR(screen, 1, 1);
}

TEST(SoftKeyLine, ShownHiddenAndRedrawn) {
  // Ten labels of eight columns each fill the 80 columns exactly.
  const std::string keyLine =
      "1       2       3       4       5       6       7       8       9       10      ";
  Screen screen;
  screen.locate(25, 1);
  screen.printText("kept");
  screen.hideKeyLine();  // hidden already: row 25 stays as it is
  EXPECT_EQ(screen.rowText(25).substr(0, 4), "kept");

  screen.setColour(2, 0);
  screen.switchKeyLine();
  EXPECT_TRUE(screen.keyLineShown());
  EXPECT_EQ(screen.rowText(25), keyLine);
  EXPECT_EQ(screen.cell(25, 80).attribute, 0x02);

  screen.setColour(7, 0);
  screen.putCell(25, 3, 'z');
  screen.clearScreen();  // the line is drawn again, not blanked
  EXPECT_EQ(screen.rowText(25), keyLine);

  screen.setColour(15, 6);
  // Hiding a line that is shown blanks row 25 in the colours of the moment, unlike the earlier
  // call, which found it hidden.
  screen.hideKeyLine();
  EXPECT_FALSE(screen.keyLineShown());
  EXPECT_EQ(screen.rowText(25), std::string(80, ' '));
  EXPECT_EQ(screen.cell(25, 1).attribute, 0x6F);
}

}  // namespace
}  // namespace bbs
