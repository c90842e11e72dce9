// The screen model as the Windows console's cells: one UTF-16 character and
// one attribute word per cell, 80 by 25, row by row, ready for a single
// WriteConsoleOutputW.  Plain code, tested on every platform.
//
// Characters are the code page 437 glyphs from the project's own table
// (code 0 is a blank), never the console's output code page, which passes
// the control codes 1-31 and 127 to the terminal as they are.  The console
// attribute has the same layout as the screen's for colours 0-15 on 0-7
// (blue 1, green 2, red 4, bright 8; the background in the next four bits);
// the console has no blinking, so a blinking colour shows steady.
#pragma once

#include <array>
#include <cstdint>

#include "console/screen/display.h"
#include "console/screen/screen.h"

namespace bbs {

/// One console cell, as CHAR_INFO holds it.
struct ConsoleCell {
  char16_t character = u' ';
  std::uint16_t attributes = 0x07;
  friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

using ConsoleFrame = std::array<ConsoleCell, Screen::kRows * Screen::kColumns>;

/// The console attribute word of a screen attribute byte.
constexpr std::uint16_t consoleAttributes(std::uint8_t attribute) {
  return static_cast<std::uint16_t>(attribute & 0x7F);
}

/// Fills the frame with the screen's cells.
void consoleFrame(const Screen& screen, ConsoleFrame& frame);

/// The console cursor's place, counted from 0 within the 80x25 area: the
/// model's cursor, column 81 shown on column 80.
struct ConsoleCursor {
  int column = 0;
  int row = 0;
  bool visible = false;
  int size = 25;  // percent of the cell, as CONSOLE_CURSOR_INFO's dwSize
};

/// Where and how the console shows the cursor for the screen and shape.
ConsoleCursor consoleCursor(const Screen& screen, CursorShape shape);

/// The row, counted from 0, at which the console's cursor goes when the
/// program ends, so that what the shell prints next comes below the
/// screen: the row after the last of the shownRows rows that shows a
/// character (0 for an empty screen); shownRows when that is the last row
/// shown, which a line end must then follow.
int rowBelowScreen(const Screen& screen, int shownRows = Screen::kRows);

}  // namespace bbs
