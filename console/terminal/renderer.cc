/*
 * Turns a Screen into terminal output by appending control strings and glyphs to the caller's
 * string; nothing is written to the terminal here. load() reads the control strings from terminfo,
 * and renderFrame() compares the screen with TerminalShadow, the record of what the terminal
 * shows, and appends the differences. The cursor and attribute helpers add nothing when the shadow
 * already matches and update it when they do. So the appended bytes must reach the terminal
 * complete and in order, or later frames build on a wrong record. renderEnd() draws a last frame
 * and restores the terminal's modes, and emergencyEndBytes() restores them without a shadow.
 */
#include "console/terminal/renderer.h"

#include <curses.h>
#include <term.h>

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

// tigetstr() gives null for a capability the terminal lacks and -1 for a name that is no string
// capability. Both become an empty string, which can be appended without a check. setupterm() must
// have succeeded before.
std::string stringCapability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return withoutPadding(value);
}

void appendParameterised(std::string& out, const std::string& format, int first,
                         int second = 0) {
  if (format.empty()) return;
  // tiparm() returns a buffer that its next call reuses, so the bytes are copied at once.
  const char* bytes = tiparm(format.c_str(), first, second);
  if (bytes != nullptr) out += bytes;
}

void appendGlyph(const TerminalCapabilities& capabilities, unsigned char code,
                 std::string& out) {
  if (capabilities.utf8) {
    out += cp437Utf8(code);
  } else {
    out += cp437Ascii(code);
  }
}

void moveCursor(const TerminalCapabilities& capabilities, TerminalShadow& shadow,
                int row, int column, std::string& out) {
  // Positions count from 1 here but from 0 in the terminal's string, so row 1, column 1 is sent as
  // 0, 0. A shadow row of 0 means that the position is unknown: it equals no real row and forces a
  // move.
  if (shadow.row == row && shadow.column == column) return;
  appendParameterised(out, capabilities.cursorAddress, row - 1, column - 1);
  shadow.row = row;
  shadow.column = column;
}

void setAttribute(const TerminalCapabilities& capabilities, TerminalShadow& shadow,
                  int attribute, std::string& out) {
  if (shadow.attribute == attribute) return;
  // Bits 0-3 are the foreground, 4-6 the background and 7 is blink: 0x9E is 14 on 1, blinking. A
  // shadow attribute of -1 means unknown.
  const int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  const bool blink = (attribute & 128) != 0;
  // Below 16 colours bold stands in for the foreground's bright bit. From 16 up the bright colours
  // are used directly: 14 becomes kAnsiColour[6] + 8, which is 11.
  const bool boldBright = capabilities.colours < 16;
  const int old = shadow.attribute;
  const bool oldBlink = old >= 0 && (old & 128) != 0;
  const bool oldBold = old >= 0 && boldBright && (old & 8) != 0;
  const bool bold = boldBright && (foreground & 8) != 0;
  // Terminals have no portable way to switch blink or bold off alone.
  const bool reset = old < 0 || (oldBlink && !blink) || (oldBold && !bold);
  // The reset drops the colours as well, so each condition below includes it and sends again
  // whatever is wanted.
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
  // Codes 0 and 255 look blank in code page 437 too.
  return cell.code != ' ' && cell.code != 0 && cell.code != 255;
}

}  // namespace

// These marks ask tputs() for a delay. The strings are appended directly instead, so a mark left
// in would show up as text. "ab$<5/>c" gives "abc", while "$<>" has no digit and is kept.
std::string withoutPadding(std::string_view capability) {
  std::string result;
  result.reserve(capability.size());
  for (std::size_t at = 0; at < capability.size();) {
    if (capability.substr(at, 2) == "$<") {
      // $< digits, an optional decimal, then * and / in either order, >.
      std::size_t end = at + 2;
      bool digits = false;
      while (end < capability.size() &&
             ((capability[end] >= '0' && capability[end] <= '9') || capability[end] == '.')) {
        digits = digits || capability[end] != '.';
        ++end;
      }
      while (end < capability.size() && (capability[end] == '*' || capability[end] == '/')) ++end;
      if (digits && end < capability.size() && capability[end] == '>') {
        at = end + 1;
        continue;
      }
    }
    result += capability[at++];
  }
  return result;
}

std::optional<TerminalCapabilities> TerminalCapabilities::load(
    const char* terminalType, int fileDescriptor, bool utf8) {
  int error = 0;
  // With an error variable passed, setupterm() returns on failure; with null it would print a
  // message and end the program.
  if (setupterm(terminalType, fileDescriptor, &error) != OK) return std::nullopt;
  TerminalCapabilities capabilities;
  capabilities.clearScreen = stringCapability("clear");
  capabilities.resetAttributes = stringCapability("sgr0");
  capabilities.hideCursor = stringCapability("civis");
  capabilities.showCursor = stringCapability("cnorm");
  capabilities.ringBell = stringCapability("bel");
  capabilities.blink = stringCapability("blink");
  capabilities.bold = stringCapability("bold");
  capabilities.cursorAddress = stringCapability("cup");
  capabilities.setForeground = stringCapability("setaf");
  capabilities.setBackground = stringCapability("setab");
  capabilities.setCursorStyle = stringCapability("Ss");
  capabilities.resetCursorStyle = stringCapability("Se");
  capabilities.keypadLocal = stringCapability("rmkx");
  // Negative when the entry names no colours, which setAttribute() treats like any number below
  // 16.
  capabilities.colours = tigetnum("colors");
  capabilities.utf8 = utf8;
  // Nothing can be drawn without these two; the other strings may be empty and then just add
  // nothing.
  if (capabilities.cursorAddress.empty() || capabilities.clearScreen.empty()) {
    return std::nullopt;
  }
  return capabilities;
}

void renderFrame(const TerminalCapabilities& capabilities, TerminalShadow& shadow,
                 const Screen& screen, CursorShape cursor, std::string& out) {
  const bool everything = !shadow.known;
  const auto& wanted = screen.cells();
  // An unchanged screen skips all drawing, so the cursor is not hidden and shown again for
  // nothing.
  if (everything || std::memcmp(wanted.data(), shadow.cells.data(),
                                sizeof(Cell) * wanted.size()) != 0) {
    hideCursor(capabilities, shadow, out);
    if (everything) {
      // The reset comes first because a clear may fill the screen with the current background
      // colour.
      out += capabilities.resetAttributes;
      out += capabilities.clearScreen;
      shadow.attribute = -1;
      // Clearing also homes the cursor, so the first cell needs no move.
      shadow.row = 1;
      shadow.column = 1;
      shadow.known = true;
    }
    for (int row = 1; row <= shadow.rows; ++row) {
      const std::size_t first = static_cast<std::size_t>((row - 1) * Screen::kColumns);
      if (!everything && std::memcmp(&wanted[first], &shadow.cells[first],
                                     sizeof(Cell) * Screen::kColumns) == 0) {
        continue;
      }
      for (int column = 1; column <= Screen::kColumns; ++column) {
        const Cell& want = wanted[first + static_cast<std::size_t>(column - 1)];
        Cell& have = shadow.cells[first + static_cast<std::size_t>(column - 1)];
        if (!everything && want == have) continue;
        // A short gap of unchanged cells in the current attribute is cheaper
        // to draw again than to jump over.
        if (shadow.row == row && shadow.column < column && column - shadow.column <= 3) {
          // The cells from the cursor up to this column are unchanged, so the shadow holds what
          // they show. With the cursor at 10 and a change at 13, cells 10 to 12 are drawn again if
          // all have the current attribute.
          bool sameAttribute = true;
          for (int gap = shadow.column; gap < column; ++gap) {
            sameAttribute = sameAttribute &&
                            shadow.cells[first + static_cast<std::size_t>(gap - 1)].attribute ==
                                shadow.attribute;
          }
          if (sameAttribute) {
            for (int gap = shadow.column; gap < column; ++gap) {
              appendGlyph(capabilities,
                          shadow.cells[first + static_cast<std::size_t>(gap - 1)].code, out);
            }
            // The position now matches, so moveCursor() below adds nothing; otherwise it jumps.
            shadow.column = column;
          }
        }
        moveCursor(capabilities, shadow, row, column, out);
        setAttribute(capabilities, shadow, want.attribute, out);
        appendGlyph(capabilities, want.code, out);
        have = want;
        // After the last column terminals differ on whether the cursor stays or wraps, so the
        // position is marked unknown.
        if (++shadow.column > Screen::kColumns) shadow.row = 0;
      }
    }
  }
  // Counts are compared, so several beeps since the last frame ring once.
  if (screen.beepCount() != shadow.beeps) {
    out += capabilities.ringBell;
    shadow.beeps = screen.beepCount();
  }
  if (cursor == CursorShape::Hidden) {
    hideCursor(capabilities, shadow, out);
    return;
  }
  // The screen's cursor may lie beyond what the terminal shows and is held at the last row or
  // column.
  moveCursor(capabilities, shadow, std::min(screen.cursorRow(), shadow.rows),
             std::min(screen.cursorColumn(), Screen::kColumns), out);
  const int style = cursor == CursorShape::Underline ? kUnderlineStyle : kBlockStyle;
  if (!capabilities.setCursorStyle.empty() && shadow.cursorStyle != style) {
    appendParameterised(out, capabilities.setCursorStyle, style);
    shadow.cursorStyle = style;
  }
  // Shown last, so that it does not appear in its old place or shape.
  if (!shadow.cursorVisible) {
    out += capabilities.showCursor;
    shadow.cursorVisible = true;
  }
}

void renderEnd(const TerminalCapabilities& capabilities, TerminalShadow& shadow,
               const Screen& screen, std::string& out) {
  // Brings the terminal up to date first, so that the moves below start from a true shadow.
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
  // With the last character in row 5 the cursor goes to row 6; on a blank screen lastRow is 0 and
  // it goes to row 1.
  if (lastRow < shadow.rows) {
    moveCursor(capabilities, shadow, lastRow + 1, 1, out);
  } else {
    // The screen's last row is in use: the line end below it may scroll.
    moveCursor(capabilities, shadow, lastRow, 1, out);
    out += "\r\n";
    shadow.row = 0;
  }
  // A negative style means that none was sent, so there is nothing to take back.
  if (shadow.cursorStyle >= 0) {
    out += capabilities.resetCursorStyle;
    shadow.cursorStyle = -1;
  }
  out += capabilities.showCursor;
  shadow.cursorVisible = true;
  out += capabilities.keypadLocal;
}

// With no shadow to tell what is in force, every reset is sent; one the terminal lacks is empty.
// The cursor stays where it was, apart from the line end that closes the output.
std::string emergencyEndBytes(const TerminalCapabilities& capabilities) {
  return capabilities.resetAttributes + capabilities.resetCursorStyle +
         capabilities.showCursor + capabilities.keypadLocal + "\r\n";
}

}  // namespace bbs
