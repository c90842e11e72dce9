// The renderer: from what the terminal shows (its shadow) and the screen
// model that should be shown, the bytes that make the terminal show it.
//
// The program's 80x25 screen is the terminal's top-left area; on a terminal
// of 24 rows, rows 1 to 24 are (row 25 stays in the model).  A frame
// skips the cells that already show what they should, moves the terminal's
// cursor only when the next cell to draw is elsewhere (or after column 80,
// where terminals differ in what a pending wrap does), sends attributes only
// when they change, hides the cursor while drawing, sounds the bell once when
// beeps were counted, and shows the cursor at the model's cursor in the
// wanted shape.  The very first frame knows nothing of the terminal: it
// clears it and draws every cell.
//
// Every escape sequence comes from the terminal's capabilities
// (terminal_capabilities.h): cup, sgr0, setaf, setab, bold, blink, civis,
// cnorm, bel, clear, and the extended Ss for the cursor's shape (DECSCUSR)
// where the entry has it; at the end a shape the program changed is put
// back with Ss's style 0, the terminal's own default (not Se, which names
// one fixed shape).  The renderer itself is pure: it
// never touches a file descriptor.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/screen/display.h"
#include "console/screen/screen.h"
#include "console/terminal/terminal_capabilities.h"

namespace bbs {

/// What the terminal is known to show.
struct TerminalShadow {
  bool known = false;  // false until the first frame has cleared and drawn
  std::array<Cell, Screen::kRows * Screen::kColumns> cells{};
  int row = 0;  // terminal cursor, 1-based; 0 when unknown
  int column = 0;
  int attribute = -1;         // attribute last sent; -1 when unknown
  bool cursorVisible = true;  // assumed visible until hidden
  int cursorStyle = -1;       // DECSCUSR style last sent; -1 none
  std::uint32_t beeps = 0;    // the model's beep count already sounded
  int rows = Screen::kRows;   // rows of the screen the terminal has room
                              // for: 25, or 24 while it is that short
};

/// Appends to `out` the bytes that bring the terminal from the shadow to
/// the screen with the cursor in the shape, and updates the shadow; appends
/// nothing when the terminal already shows all of it.
void renderFrame(const TerminalCapabilities& capabilities, TerminalShadow& shadow,
                 const Screen& screen, CursorShape cursor, std::string& out);

/// Appends the bytes that leave the terminal for the shell: attributes
/// reset, the cursor visible (in the terminal's default shape, when a
/// frame changed it) at column 1 of the row
/// below the last row that shows a character (after a line end from that
/// row when it is the last the terminal shows), keypad mode off.
void renderEnd(const TerminalCapabilities& capabilities, TerminalShadow& shadow,
               const Screen& screen, std::string& out);

/// The bytes that put attributes, cursor and keypad back without knowing
/// where anything is: what a signal handler can still send.  The cursor's
/// shape is left alone: nothing has changed it yet.
std::string emergencyEndBytes(const TerminalCapabilities& capabilities);

/// The bytes that renderEnd would append now, for a signal handler to send
/// later (the shadow is left as it is); the plain emergency bytes while the
/// shadow knows nothing yet.
std::string emergencyEndBytes(const TerminalCapabilities& capabilities,
                              const TerminalShadow& shadow, const Screen& screen);

/// The screen's rows printed last, those up to the cursor's row (or the
/// row above it when nothing stands before the cursor), at most `most` of
/// them, as lines of plain text of glyphs (UTF-8 or ASCII look-alikes)
/// without trailing blanks, a row wider than `columns` wrapped into as many
/// lines as it takes; blank rows before the first row that shows a
/// character are left out.  What an operator is told of the outcome when
/// the screen itself cannot be shown.
std::vector<std::string> plainLastRows(const Screen& screen, int most, int columns, bool utf8);

}  // namespace bbs
