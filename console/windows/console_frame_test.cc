#include "console/windows/console_frame.h"

#include <gtest/gtest.h>

namespace bbs {
namespace {

TEST(ConsoleFrame, CellsCarryTheGlyphsAndColoursOfTheScreen) {
  Screen screen;
  screen.setColour(14, 1);  // yellow on blue
  screen.locate(1, 1);
  screen.writeCharacters(std::string("A\x01\xC9\xDB", 4));
  screen.setColour(16 + 4, 7);  // blinking red on grey
  screen.locate(25, 80);
  screen.drawGlyph(0);

  ConsoleFrame frame;
  consoleFrame(screen, frame);
  EXPECT_EQ(frame[0], (ConsoleCell{u'A', 0x1E}));
  EXPECT_EQ(frame[1], (ConsoleCell{u'\u263A', 0x1E}));  // the smiling face, not a control code
  EXPECT_EQ(frame[2], (ConsoleCell{u'\u2554', 0x1E}));  // a double box corner
  EXPECT_EQ(frame[3], (ConsoleCell{u'\u2588', 0x1E}));  // the full block
  EXPECT_EQ(frame[4], (ConsoleCell{u' ', 0x07}));
  // The console cannot blink: the colour shows steady, the background
  // stays dark grey's neighbour light grey, not a bright one.
  EXPECT_EQ(frame[24 * 80 + 79], (ConsoleCell{u' ', 0x74}));
}

TEST(ConsoleFrame, CursorFollowsTheScreenAndShape) {
  Screen screen;
  screen.locate(3, 80);
  screen.writeCharacters("x");  // the cursor waits past the end of row 3
  ConsoleCursor cursor = consoleCursor(screen, CursorShape::Underline);
  EXPECT_EQ(cursor.row, 2);
  EXPECT_EQ(cursor.column, 79);
  EXPECT_TRUE(cursor.visible);
  EXPECT_LT(cursor.size, consoleCursor(screen, CursorShape::HalfBlock).size);
  EXPECT_FALSE(consoleCursor(screen, CursorShape::Hidden).visible);
}

TEST(ConsoleFrame, AtTheEndTheCursorGoesBelowWhatTheScreenShows) {
  const struct {
    const char* name;
    int lastRowWritten;  // 0: none
    int shownRows;
    int expected;
  } cases[] = {
      {"an empty screen", 0, 25, 0},
      {"the menu down to row 20", 20, 25, 20},
      {"a report on row 24", 24, 25, 24},
      {"the last row in use: a line end follows", 25, 25, 25},
      {"row 25 on a 24-row console is not shown", 25, 24, 23},
      {"row 24 on a 24-row console", 24, 24, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    screen.setColour(7, 1);
    screen.locate(25, 1);
    screen.writeCharacters("   ");  // blanks in colour show nothing
    screen.locate(1, 1);
    if (c.lastRowWritten == 25) {
      screen.locate(23, 1);
      screen.writeCharacters("x");
    }
    if (c.lastRowWritten > 0) {
      screen.locate(c.lastRowWritten, 1);
      screen.writeCharacters("x");
    }
    EXPECT_EQ(rowBelowScreen(screen, c.shownRows), c.expected);
  }
}

}  // namespace
}  // namespace bbs
