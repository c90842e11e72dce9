// The escape sequences of the terminal, read from its terminfo entry
// (ncurses' terminfo layer: setupterm, tigetstr, tigetnum), and the filling
// in of their parameters (tiparm), each string without its padding
// specifications.  The only file that speaks to terminfo's output side.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bbs {

/// What the renderer needs of a terminal, read from terminfo.
struct TerminalCapabilities {
  std::string clearScreen;       // clear
  std::string resetAttributes;   // sgr0
  std::string hideCursor;        // civis
  std::string showCursor;        // cnorm
  std::string ringBell;          // bel
  std::string blink;             // blink
  std::string bold;              // bold
  std::string cursorAddress;     // cup, parameters row and column from 0
  std::string setForeground;     // setaf, parameter an ANSI colour
  std::string setBackground;     // setab
  std::string setCursorStyle;    // Ss, parameter a DECSCUSR style
  std::string resetCursorStyle;  // Se
  std::string keypadLocal;       // rmkx, put back at the end
  int colours = 0;               // 8: bright colours are shown bold
  bool utf8 = true;              // glyphs as UTF-8, else ASCII look-alikes

  /// The capabilities of the terminal type (null: $TERM) from terminfo;
  /// nothing when there is no entry or it cannot address the cursor.
  static std::optional<TerminalCapabilities> load(const char* terminalType,
                                                  int fileDescriptor, bool utf8);
};

/// The capability without its padding specifications ("$<5>", "$<2*/>"):
/// delays that a terminal emulator does not need and must never see.
std::string withoutPadding(std::string_view capability);

/// Appends the capability with its parameters filled in; nothing when the
/// terminal lacks it (an empty format) or the format is malformed.
void appendParameterised(std::string& out, const std::string& format, int first,
                         int second = 0);

}  // namespace bbs
