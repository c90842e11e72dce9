// Room console/terminal, on screen and base: the terminal session, terminfo
// capabilities, the renderer, the terminal and stream displays, the key
// decoder and the keyboards.
//
// The terminal as this process borrows it, and gives it back.
//
// While a session is open the keyboard's terminal is in raw mode (termios):
// no line editing, no echo, no signals from keys (ISIG off, so Ctrl-C,
// Ctrl-Z and Ctrl-backslash reach the line editor as characters), no flow
// control (Ctrl-S
// and Ctrl-Q are characters), Enter arriving as CR and Ctrl-J as LF.  Output
// processing stays on.  No alternate screen is used: when the program ends
// the terminal keeps what it showed.
//
// The modes are put back exactly as they were (the same `stty -a`) on every
// end: the session's restore() at the regular ends, exit() from anywhere,
// std::terminate (an exception escaping main, or any other crash of our
// own code in C++), and every other signal whose usual action ends the
// process (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGUSR1, SIGUSR2,
// SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF), after which the signal ends the
// process as it would have: a fault by running the faulting instruction
// again, a signal sent from outside by being raised again with its usual
// action.  Keys typed ahead and never read are discarded as the modes go
// back, so that none reaches the shell.  The bytes sent at such an end
// (setEmergencyBytes) leave the shell below what the program showed.  A
// session also watches the stop signals (stop_signals.h): the
// program stops at its next stop point and puts the terminal back on its
// way out, or, at a second signal, the session puts it back at once.
//
// The session also keeps the terminal through a stop and a resize.  A stop
// sent from outside (SIGTSTP; Ctrl-Z is a key in raw mode) puts the modes
// and the emergency bytes back before the process stops; a continue
// (SIGCONT) sets raw mode again.  Both a continue and a resize (SIGWINCH)
// ask for the whole screen to be drawn again: the flag is set and the stop
// watcher's wake given (wakeInputWait), so that a key wait ends and calls
// redrawIfWanted(), which calls the redraw hook (and, after a continue, the
// continue hook first: the line mode, which has no screen to draw again,
// prints its prompt again).  A resize is also noticed
// without the signal (noticeResize), which the key waits and the frames
// call.
#pragma once

#include <termios.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace bbs {

class TerminalSession {
 public:
  /// Takes over the terminal: raw mode on the keyboard's descriptor (-1 for
  /// none), the emergency bytes ready for the screen's descriptor (-1 for
  /// none), and the handlers above installed.  Only one session is open at
  /// a time; a second one is refused (null).
  static std::shared_ptr<TerminalSession> open(int keyboardDescriptor, int screenDescriptor,
                                               std::string emergencyBytes);

  /// Puts everything back (restore()).
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  /// The function that a crash or exit() calls before the modes are put
  /// back, so that the last screen is still shown (null: none).
  void setEndHook(void (*hook)(void* context), void* context);

  /// Puts the terminal modes, the signal handlers and the terminate handler
  /// back as they were; does nothing the second time.
  void restore();

  /// The bytes that were waiting when raw mode was set, cooked by the
  /// terminal with CR turned into LF; 0 when its modes did not do that.
  std::size_t cookedTypeAhead() const;

  /// The function that draws the whole screen again (null: none).
  void setRedrawHook(void (*hook)(void* context), void* context);
  /// The function called after a continue, before any redraw (null: none).
  void setContinueHook(void (*hook)(void* context), void* context);
  /// True when a resize or a continue asked for a redraw not yet done.
  static bool redrawWanted();
  /// Takes the stop watcher's wake (takeWake), calls the continue hook once
  /// if the process was continued since, and the redraw hook once if a
  /// redraw is wanted.
  void redrawIfWanted();

  /// Measures the screen's terminal and asks for a redraw when its size
  /// differs from the one last noted: a resize seen without SIGWINCH (a
  /// process with no controlling terminal never gets one).  Does nothing
  /// when the size cannot be told.
  void noticeResize();
  /// Notes the size the display measured itself.
  void noteSize(int columns, int rows);

  /// Replaces the bytes that a signal's end sends (cut to 256 bytes); safe
  /// against a signal that comes meanwhile, which sends the old or the new.
  void setEmergencyBytes(const std::string& bytes);

 private:
  TerminalSession() = default;
};

/// The smallest terminal the screen fits: 80 columns and 24 rows (on 24
/// rows, row 25 stays out of the terminal).
inline constexpr int kMinimumColumns = 80;
inline constexpr int kMinimumRows = 24;

/// The one-line notice for a terminal smaller than that, short enough to
/// stand on one row of a narrow terminal.
std::string tooSmallNotice(int columns, int rows);

/// The terminal's size in columns and rows; false when it cannot be told.
bool terminalSize(int descriptor, int& columns, int& rows);

/// True when the user's locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8, or
/// names UTF-8 while it is not installed (its name still tells what the
/// terminal speaks); the process's own locale is left alone.
bool localeUsesUtf8();

/// The Unicode character of each byte 128-255 in the user's locale when
/// that is an 8-bit character set such as ISO-8859-1 (0 for a byte that is
/// no character there); nothing for a UTF-8 locale, an ASCII one ("C") or
/// a locale that is not installed.
std::optional<std::array<char32_t, 256>> localeEightBitCharacters();

}  // namespace bbs
