/*
 * Reads a terminal's terminfo entry into strings of its own, stripped of padding, and releases the
 * entry before returning. The same strings are expanded with parameters when output is built.
 * Separately, it maps code page 437 glyphs to the bytes of an 8-bit locale.
 */
#include "console/terminal/terminal_capabilities.h"

#include "console/base/cp437.h"

#include <curses.h>
#include <term.h>

namespace bbs {

namespace {

std::string stringCapability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return withoutPadding(value);
}

}  // namespace

void TerminalCapabilities::useLocaleGlyphs(const std::array<char32_t, 256>& characters) {
  for (int code = 1; code < 256; ++code) {
    if (code >= 32 && code < 127) continue;  // ASCII is itself
    const char32_t glyph = cp437ToUnicode(static_cast<unsigned char>(code));
    // Bytes 128-159 are control codes in the ISO-8859 sets, so the search starts at 160. For
    // ISO-8859-1, code 130 (é) gets byte 233; a code without a match keeps its 0.
    for (int byte = 160; byte < 256; ++byte) {
      if (characters[static_cast<std::size_t>(byte)] == glyph) {
        localeGlyphs[static_cast<std::size_t>(code)] = static_cast<unsigned char>(byte);
        break;
      }
    }
  }
}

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
      // Only a complete specification is dropped: "a$<5/>b" gives "ab". "$<>" has no digit, so its
      // "$" is copied and the scan goes on at "<".
      if (digits && end < capability.size() && capability[end] == '>') {
        at = end + 1;
        continue;
      }
    }
    result += capability[at++];
  }
  return result;
}

std::optional<TerminalCapabilities> TerminalCapabilities::load(const char* terminalType,
                                                               int fileDescriptor, bool utf8) {
  // setupterm makes the entry the current one; it is read into the strings
  // below, and then let go, the one current before coming back.
  TERMINAL* const before = cur_term;
  int error = 0;
  if (setupterm(terminalType, fileDescriptor, &error) != OK) {
    set_curterm(before);
    return std::nullopt;
  }
  TERMINAL* const loaded = cur_term;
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
  capabilities.keypadLocal = stringCapability("rmkx");
  // Negative when the entry gives no colour count.
  capabilities.colours = tigetnum("colors");
  capabilities.utf8 = utf8;
  // The strings are copies by now, so the entry they came from can be freed; it must stop being
  // the current one first.
  set_curterm(before);
  del_curterm(loaded);
  if (capabilities.cursorAddress.empty() || capabilities.clearScreen.empty()) {
    return std::nullopt;
  }
  return capabilities;
}

void appendParameterised(std::string& out, const std::string& format, int first, int second) {
  if (format.empty()) return;
  // The result lies in a buffer that the next tiparm call reuses, so it is appended at once. With
  // cup as "\E[%i%p1%d;%p2%dH", 4 and 9 give ESC "[5;10H", since %i adds one to both.
  const char* bytes = tiparm(format.c_str(), first, second);
  if (bytes != nullptr) out += bytes;
}

}  // namespace bbs
