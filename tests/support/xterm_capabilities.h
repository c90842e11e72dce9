// Test support: the escape sequences of an xterm-like terminal as its
// terminfo entry spells them, for tests and benchmarks that render without
// a terminfo entry.
#pragma once

#include "console/terminal/terminal_capabilities.h"

namespace bbs::testing {

/// clear, sgr0, civis/cnorm, bel, blink, bold, cup, setaf/setab (bright
/// foregrounds as 90-97 from 16 colours on), Ss, rmkx; glyphs as UTF-8.
inline TerminalCapabilities xtermCapabilities(int colours = 8) {
  TerminalCapabilities capabilities;
  capabilities.clearScreen = "\x1b[H\x1b[2J";
  capabilities.resetAttributes = "\x1b[0m";
  capabilities.hideCursor = "\x1b[?25l";
  capabilities.showCursor = "\x1b[?25h";
  capabilities.ringBell = "\a";
  capabilities.blink = "\x1b[5m";
  capabilities.bold = "\x1b[1m";
  capabilities.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
  capabilities.setForeground =
      colours >= 16 ? "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m"
                    : "\x1b[3%p1%dm";
  capabilities.setBackground = "\x1b[4%p1%dm";
  capabilities.setCursorStyle = "\x1b[%p1%d q";
  capabilities.keypadLocal = "\x1b[?1l\x1b>";
  capabilities.colours = colours;
  capabilities.utf8 = true;
  return capabilities;
}

}  // namespace bbs::testing
