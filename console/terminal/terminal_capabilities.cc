/*
 * Fills a TerminalCapabilities from a terminfo entry and later expands its strings with numbers.
 * load has to call setupterm before any lookup, because tigetstr and tigetnum read the current
 * entry. A string the terminal lacks becomes empty, which appendParameterised takes as nothing to
 * send.
 */
#include "console/terminal/terminal_capabilities.h"

#include <curses.h>
#include <term.h>

namespace bbs {

namespace {

std::string stringCapability(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr answers null for an absent capability and -1 for a name that is no string capability;
  // neither may be read as text.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

}  // namespace

std::optional<TerminalCapabilities> TerminalCapabilities::load(
    const char* terminalType, int fileDescriptor, bool utf8) {
  int error = 0;
  // Given a place for the error, setupterm returns on failure; with null it would print a message
  // and exit.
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
  capabilities.colours = tigetnum("colors");
  capabilities.utf8 = utf8;
  if (capabilities.cursorAddress.empty() || capabilities.clearScreen.empty()) {
    return std::nullopt;
  }
  return capabilities;
}

void appendParameterised(std::string& out, const std::string& format, int first,
                         int second) {
  if (format.empty()) return;
  const char* bytes = tiparm(format.c_str(), first, second);
  if (bytes != nullptr) out += bytes;
}

}  // namespace bbs
