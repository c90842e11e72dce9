#include "console/system_console.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/screen/keyboard.h"
#include "console/terminal/piped_keyboard.h"
#include "console/terminal/renderer.h"
#include "console/screen_console.h"
#include "console/terminal/stream_display.h"
#include "console/terminal/terminal.h"
#include "console/terminal/terminal_display.h"
#include "console/terminal/terminal_keyboard.h"

namespace bbs {

namespace {

/// The terminal's capabilities when standard output is a terminal that can
/// show the screen; nothing for a stream.
std::optional<TerminalCapabilities> screenTerminal(bool utf8) {
  if (!::isatty(STDOUT_FILENO)) return std::nullopt;
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0' || std::strcmp(type, "dumb") == 0) return std::nullopt;
  return TerminalCapabilities::load(nullptr, STDOUT_FILENO, utf8);
}

}  // namespace

std::unique_ptr<Console> openSystemConsole() {
  const bool utf8 = localeUsesUtf8();
  const bool keyboardIsTerminal = ::isatty(STDIN_FILENO) != 0;
  std::optional<TerminalCapabilities> capabilities = screenTerminal(utf8);
  if (capabilities) {
    int columns = 0;
    int rows = 0;
    if (terminalSize(STDOUT_FILENO, columns, rows) && (columns < 80 || rows < 25)) {
      // Short enough to stand on one row of the narrow terminal it is for.
      std::fprintf(stderr, "The terminal is %dx%d; this program needs 80x25.\n", columns,
                   rows);
      return nullptr;
    }
  }
  std::shared_ptr<TerminalSession> session;
  if (capabilities || keyboardIsTerminal) {
    session = TerminalSession::open(keyboardIsTerminal ? STDIN_FILENO : -1,
                                    capabilities ? STDOUT_FILENO : -1,
                                    capabilities ? emergencyEndBytes(*capabilities) : "");
  }
  const bool screenIsTerminal = capabilities.has_value();
  std::unique_ptr<Display> display;
  if (capabilities) {
    display = std::make_unique<TerminalDisplay>(STDOUT_FILENO, std::move(*capabilities), session);
  } else {
    // A reader that goes away early (a pipe into head) must not kill the
    // program half-way through writing its files: the stream is only a
    // courtesy, the files are the work.  Writes to the gone reader fail
    // quietly instead.
    ::signal(SIGPIPE, SIG_IGN);
    display = std::make_unique<StreamDisplay>(STDOUT_FILENO);
  }
  std::unique_ptr<Keyboard> keyboard;
  if (keyboardIsTerminal) {
    keyboard = std::make_unique<TerminalKeyboard>(STDIN_FILENO, utf8, session);
  } else {
    keyboard = std::make_unique<PipedKeyboard>(STDIN_FILENO);
  }
  ScreenConsole::Options options;
  options.interactive = keyboardIsTerminal && screenIsTerminal;
  return std::make_unique<ScreenConsole>(std::move(display), std::move(keyboard), options);
}

}  // namespace bbs
