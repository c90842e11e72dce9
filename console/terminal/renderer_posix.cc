#include "console/terminal/renderer.h"

#include <algorithm>
#include <cstring>

#include "console/base/cp437.h"

namespace bbs {

namespace {

/// The ANSI number of each of the display's colours 0-7 (the display counts
/// blue, green, cyan, red; ANSI red, green, yellow, blue).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

/// The DECSCUSR styles: blinking underline, blinking block.
constexpr int kUnderlineStyle = 3;
constexpr int kBlockStyle = 1;
constexpr int kUsersStyle = 0;  // the terminal's own default shape

void appendGlyph(const TerminalCapabilities& capabilities, unsigned char code, std::string& out) {
  if (capabilities.utf8) {
    out += cp437Utf8(code);
  } else if (const unsigned char local = capabilities.localeGlyphs[code]; local != 0) {
    out += static_cast<char>(local);
  } else {
    out += cp437Ascii(code);
  }
}

void moveCursor(const TerminalCapabilities& capabilities, TerminalShadow& shadow, int row,
                int column, std::string& out) {
  if (shadow.row == row && shadow.column == column) return;
  appendParameterised(out, capabilities.cursorAddress, row - 1, column - 1);
  shadow.row = row;
  shadow.column = column;
}

void setAttribute(const TerminalCapabilities& capabilities, TerminalShadow& shadow, int attribute,
                  std::string& out) {
  if (shadow.attribute == attribute) return;
  const int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  const bool blink = (attribute & 128) != 0;
  const bool boldBright = capabilities.colours < 16;
  const int old = shadow.attribute;
  const bool oldBlink = old >= 0 && (old & 128) != 0;
  const bool oldBold = old >= 0 && boldBright && (old & 8) != 0;
  const bool bold = boldBright && (foreground & 8) != 0;
  // Terminals have no portable way to switch blink or bold off alone.
  const bool reset = old < 0 || (oldBlink && !blink) || (oldBold && !bold);
  if (reset) out += capabilities.resetAttributes;
  if (blink && (reset || !oldBlink)) out += capabilities.blink;
  if (bold && (reset || !oldBold)) out += capabilities.bold;
  const int ansiForeground =
      kAnsiColour[foreground & 7] + (!boldBright && (foreground & 8) != 0 ? 8 : 0);
  if (reset || (old & 15) != foreground) {
    appendParameterised(out, capabilities.setForeground, ansiForeground);
  }
  if (reset || ((old >> 4) & 7) != background) {
    appendParameterised(out, capabilities.setBackground, kAnsiColour[background]);
  }
  shadow.attribute = attribute;
}

void hideCursor(const TerminalCapabilities& capabilities, TerminalShadow& shadow,
                std::string& out) {
  if (!shadow.cursorVisible) return;
  out += capabilities.hideCursor;
  shadow.cursorVisible = false;
}

/// Whether the cell shows a character (a blank of any colour does not).
bool showsCharacter(const Cell& cell) {
  return cell.code != ' ' && cell.code != 0 && cell.code != 255;
}

/// Clears the terminal; from then on the shadow knows what it shows.
void clearTerminal(const TerminalCapabilities& capabilities, TerminalShadow& shadow,
                   std::string& out) {
  out += capabilities.resetAttributes;
  out += capabilities.clearScreen;
  shadow.attribute = -1;
  shadow.row = 1;
  shadow.column = 1;
  shadow.known = true;
}

/// The index in the cell arrays of a cell, row and column from 1.
std::size_t cellIndex(int row, int column) {
  return static_cast<std::size_t>((row - 1) * Screen::kColumns + (column - 1));
}

/// Draws again the unchanged cells from the terminal's cursor up to the
/// column when that is cheaper than jumping over them: a gap of at most 3
/// cells on the cursor's row, all in the attribute last sent.
void redrawShortGap(const TerminalCapabilities& capabilities, TerminalShadow& shadow, int row,
                    int column, std::string& out) {
  if (shadow.row != row || shadow.column >= column || column - shadow.column > 3) return;
  for (int gap = shadow.column; gap < column; ++gap) {
    if (shadow.cells[cellIndex(row, gap)].attribute != shadow.attribute) return;
  }
  for (int gap = shadow.column; gap < column; ++gap) {
    appendGlyph(capabilities, shadow.cells[cellIndex(row, gap)].code, out);
  }
  shadow.column = column;
}

/// Draws the cells of the row that differ from what the terminal shows
/// (all of them when `everything`).
void drawRow(const TerminalCapabilities& capabilities, TerminalShadow& shadow, const Screen& screen,
             int row, bool everything, std::string& out) {
  const auto& wanted = screen.cells();
  const std::size_t first = cellIndex(row, 1);
  if (!everything &&
      std::memcmp(&wanted[first], &shadow.cells[first], sizeof(Cell) * Screen::kColumns) == 0) {
    return;
  }
  for (int column = 1; column <= Screen::kColumns; ++column) {
    const Cell& want = wanted[cellIndex(row, column)];
    Cell& have = shadow.cells[cellIndex(row, column)];
    if (!everything && want == have) continue;
    redrawShortGap(capabilities, shadow, row, column, out);
    moveCursor(capabilities, shadow, row, column, out);
    setAttribute(capabilities, shadow, want.attribute, out);
    appendGlyph(capabilities, want.code, out);
    have = want;
    if (++shadow.column > Screen::kColumns) shadow.row = 0;
  }
}

}  // namespace

void renderFrame(const TerminalCapabilities& capabilities, TerminalShadow& shadow,
                 const Screen& screen, CursorShape cursor, std::string& out) {
  const bool everything = !shadow.known;
  const auto& wanted = screen.cells();
  if (everything ||
      std::memcmp(wanted.data(), shadow.cells.data(), sizeof(Cell) * wanted.size()) != 0) {
    hideCursor(capabilities, shadow, out);
    if (everything) clearTerminal(capabilities, shadow, out);
    for (int row = 1; row <= shadow.rows; ++row) {
      drawRow(capabilities, shadow, screen, row, everything, out);
    }
  }
  if (screen.beepCount() != shadow.beeps) {
    out += capabilities.ringBell;
    shadow.beeps = screen.beepCount();
  }
  if (cursor == CursorShape::Hidden) {
    hideCursor(capabilities, shadow, out);
    return;
  }
  moveCursor(capabilities, shadow, std::min(screen.cursorRow(), shadow.rows),
             std::min(screen.cursorColumn(), Screen::kColumns), out);
  const int style = cursor == CursorShape::Underline ? kUnderlineStyle : kBlockStyle;
  if (!capabilities.setCursorStyle.empty() && shadow.cursorStyle != style) {
    appendParameterised(out, capabilities.setCursorStyle, style);
    shadow.cursorStyle = style;
  }
  if (!shadow.cursorVisible) {
    out += capabilities.showCursor;
    shadow.cursorVisible = true;
  }
}

void renderEnd(const TerminalCapabilities& capabilities, TerminalShadow& shadow,
               const Screen& screen, std::string& out) {
  renderFrame(capabilities, shadow, screen, CursorShape::Hidden, out);
  out += capabilities.resetAttributes;
  shadow.attribute = -1;
  int lastRow = 0;
  for (int row = 1; row <= shadow.rows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      if (showsCharacter(screen.cell(row, column))) {
        lastRow = row;
        break;
      }
    }
  }
  if (lastRow < shadow.rows) {
    moveCursor(capabilities, shadow, lastRow + 1, 1, out);
  } else {
    // The screen's last row is in use: the line end below it may scroll.
    moveCursor(capabilities, shadow, lastRow, 1, out);
    out += "\r\n";
    shadow.row = 0;
  }
  if (shadow.cursorStyle >= 0) {
    // Style 0 is the shape the user set up for the terminal; the entry's
    // Se names one fixed shape (xterm's: a steady block) instead.
    appendParameterised(out, capabilities.setCursorStyle, kUsersStyle);
    shadow.cursorStyle = -1;
  }
  out += capabilities.showCursor;
  shadow.cursorVisible = true;
  out += capabilities.keypadLocal;
}

std::string emergencyEndBytes(const TerminalCapabilities& capabilities) {
  // No shape: the cursor's shape is the user's own until a frame changes it.
  return capabilities.resetAttributes + capabilities.showCursor + capabilities.keypadLocal + "\r\n";
}

std::string emergencyEndBytes(const TerminalCapabilities& capabilities,
                              const TerminalShadow& shadow, const Screen& screen) {
  if (!shadow.known) return emergencyEndBytes(capabilities);
  TerminalShadow copy = shadow;
  std::string out;
  renderEnd(capabilities, copy, screen, out);
  return out;
}

std::vector<std::string> plainLastRows(const Screen& screen, int most, int columns, bool utf8) {
  // What was printed last ends at the cursor: on its row when the row
  // shows a character up to it, else on the row above (a line end made).
  int lastRow = std::min(screen.cursorRow(), Screen::kRows);
  bool cursorRowUsed = false;
  for (int column = 1; column < std::min(screen.cursorColumn(), Screen::kColumns + 1); ++column) {
    cursorRowUsed = cursorRowUsed || showsCharacter(screen.cell(lastRow, column));
  }
  if (!cursorRowUsed) --lastRow;
  const int width = std::max(columns, 1);
  std::vector<std::string> lines;
  for (int row = std::max(1, lastRow - most + 1); row <= lastRow; ++row) {
    int end = Screen::kColumns;
    while (end > 0 && !showsCharacter(screen.cell(row, end))) --end;
    if (lines.empty() && end == 0) continue;  // no blank rows before the first
    // The row in pieces of the window's width, each without its trailing
    // blanks: a row wider than the window is wrapped here, whatever the
    // terminal does at its margin, and none of it is lost.
    for (int from = 1; from <= std::max(end, 1); from += width) {
      int to = std::min(end, from + width - 1);
      while (to >= from && !showsCharacter(screen.cell(row, to))) --to;
      std::string text;
      for (int column = from; column <= to; ++column) {
        const unsigned char code = screen.cell(row, column).code;
        if (utf8) {
          text += cp437Utf8(code);
        } else {
          text += cp437Ascii(code);
        }
      }
      lines.push_back(std::move(text));
    }
  }
  return lines;
}

}  // namespace bbs
