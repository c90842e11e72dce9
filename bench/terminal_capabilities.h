// The escape sequences of an xterm-like terminal, for benchmarks that render
// without a terminfo entry.
#pragma once

#include "console/terminal/renderer.h"

namespace bbs::bench {

/// cup, sgr0, setaf/setab of 8 colours, civis/cnorm, clear, bold, blink.
inline TerminalCapabilities xtermCapabilities() {
  TerminalCapabilities capabilities;
  capabilities.clearScreen = "\x1b[H\x1b[2J";
  capabilities.resetAttributes = "\x1b[0m";
  capabilities.hideCursor = "\x1b[?25l";
  capabilities.showCursor = "\x1b[?25h";
  capabilities.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
  capabilities.setForeground = "\x1b[3%p1%dm";
  capabilities.setBackground = "\x1b[4%p1%dm";
  capabilities.bold = "\x1b[1m";
  capabilities.blink = "\x1b[5m";
  capabilities.colours = 8;
  return capabilities;
}

}  // namespace bbs::bench
