// The escape sequences of the terminal, read from its terminfo entry
// (ncurses' terminfo layer: setupterm, tigetstr, tigetnum), and the filling
// in of their parameters (tiparm), each string without its padding
// specifications.  The only file that speaks to terminfo's output side.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace bbs {

/// What the renderer needs of a terminal, read from terminfo.
struct TerminalCapabilities {
  std::string clearScreen;      // clear
  std::string resetAttributes;  // sgr0
  std::string hideCursor;       // civis
  std::string showCursor;       // cnorm
  std::string ringBell;         // bel
  std::string blink;            // blink
  std::string bold;             // bold
  std::string cursorAddress;    // cup, parameters row and column from 0
  std::string setForeground;    // setaf, parameter an ANSI colour
  std::string setBackground;    // setab
  std::string setCursorStyle;   // Ss, parameter a DECSCUSR style
  std::string keypadLocal;      // rmkx, put back at the end
  int colours = 0;              // 8: bright colours are shown bold
  bool utf8 = true;             // glyphs as UTF-8, else ASCII look-alikes
  // Without UTF-8: the byte of the locale's 8-bit character set that shows
  // each code's glyph (0: none there, an ASCII look-alike instead).
  std::array<unsigned char, 256> localeGlyphs{};

  /// Shows the glyphs the locale's 8-bit character set has (its character
  /// for each byte 128-255, as localeEightBitCharacters gives) in it.
  void useLocaleGlyphs(const std::array<char32_t, 256>& characters);

  /// The capabilities of the terminal type (null: $TERM) from terminfo;
  /// nothing when there is no entry or it cannot address the cursor.
  static std::optional<TerminalCapabilities> load(const char* terminalType, int fileDescriptor,
                                                  bool utf8);
};

/// The capability without its padding specifications ("$<5>", "$<2*/>"):
/// delays that a terminal emulator does not need and must never see.
std::string withoutPadding(std::string_view capability);

/// Appends the capability with its parameters filled in; nothing when the
/// terminal lacks it (an empty format) or the format is malformed.
void appendParameterised(std::string& out, const std::string& format, int first, int second = 0);

}  // namespace bbs
