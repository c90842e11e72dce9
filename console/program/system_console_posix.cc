#include "console/program/system_console.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/screen/keyboard.h"
#include "console/program/screen_console.h"
#include "console/terminal/piped_keyboard.h"
#include "console/terminal/renderer.h"
#include "console/terminal/stream_display.h"
#include "console/terminal/terminal.h"
#include "console/terminal/terminal_display.h"
#include "console/terminal/terminal_keyboard.h"

namespace bbs {

namespace {

/// The type $TERM names; null when it is unset or empty.
const char* terminalType() {
  const char* type = std::getenv("TERM");
  return type == nullptr || *type == '\0' ? nullptr : type;
}

/// The terminal's capabilities when standard output is a terminal that can
/// show the screen: one whose type has a terminfo entry that can address
/// the cursor.  Nothing for a stream, and for a terminal of no type, of the
/// type "dumb" or of an unknown one, which get the plain line mode.
std::optional<TerminalCapabilities> screenTerminal(bool utf8) {
  if (!::isatty(STDOUT_FILENO)) return std::nullopt;
  const char* type = terminalType();
  if (type == nullptr || std::strcmp(type, "dumb") == 0) return std::nullopt;
  return TerminalCapabilities::load(type, STDOUT_FILENO, utf8);
}

}  // namespace

std::unique_ptr<Console> openSystemConsole() {
  const bool utf8 = localeUsesUtf8();
  const bool keyboardIsTerminal = ::isatty(STDIN_FILENO) != 0;
  std::optional<TerminalCapabilities> capabilities = screenTerminal(utf8);
  if (capabilities && !utf8) {
    // The glyphs the locale's own character set has are shown in it.
    if (auto characters = localeEightBitCharacters()) capabilities->useLocaleGlyphs(*characters);
  }
  if (capabilities) {
    int columns = 0;
    int rows = 0;
    if (terminalSize(STDOUT_FILENO, columns, rows) &&
        (columns < kMinimumColumns || rows < kMinimumRows)) {
      std::fprintf(stderr, "%s\n", tooSmallNotice(columns, rows).c_str());
      return nullptr;
    }
  }
  const bool screenIsTerminal = ::isatty(STDOUT_FILENO) != 0;
  std::shared_ptr<TerminalSession> session;
  if (capabilities || keyboardIsTerminal) {
    // The line mode's terminal takes the session's bytes too: a line end
    // while its last line is open.
    session = TerminalSession::open(keyboardIsTerminal ? STDIN_FILENO : -1,
                                    capabilities || screenIsTerminal ? STDOUT_FILENO : -1,
                                    capabilities ? emergencyEndBytes(*capabilities) : "");
  }
  std::unique_ptr<Display> display;
  if (capabilities) {
    display = std::make_unique<TerminalDisplay>(STDOUT_FILENO, std::move(*capabilities), session);
  } else if (screenIsTerminal) {
    // The plain line mode: the printed characters as a stream, the reply
    // echoed as it is typed with nothing but backspaces and blanks, and
    // printed again on a continue after a stop; a stop or a signal's end
    // ends the line the stream left open.  The display keeps the session
    // to the last of its writes, and the session's hooks go with it.
    auto lines = std::make_unique<StreamDisplay>(STDOUT_FILENO, keyboardIsTerminal);
    if (session) {
      session->setContinueHook(
          [](void* stream) { static_cast<StreamDisplay*>(stream)->printPromptAgain(); },
          lines.get());
      lines->watchLine(
          [session](bool lineOpen) { session->setEmergencyBytes(lineOpen ? "\r\n" : ""); });
    }
    display = std::move(lines);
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
    keyboard = std::make_unique<TerminalKeyboard>(STDIN_FILENO, utf8, terminalType(), session);
  } else {
    keyboard = std::make_unique<PipedKeyboard>(STDIN_FILENO);
  }
  ScreenConsole::Options options;
  options.interactive = keyboardIsTerminal && screenIsTerminal;
  return std::make_unique<ScreenConsole>(std::move(display), std::move(keyboard), options);
}

void keepOwnWindowOpen() {
  // A terminal outlives the programs it runs.
}

}  // namespace bbs
