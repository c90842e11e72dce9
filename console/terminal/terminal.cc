#include "console/terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>
#ifdef __APPLE__
#include <xlocale.h>  // newlocale and nl_langinfo_l under _XOPEN_SOURCE
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "console/base/stop_signals.h"

namespace bbs {

namespace {

// The stop signals (SIGTERM, SIGHUP, SIGINT, SIGQUIT) are the stop
// watcher's: it lets the program write its files out first, and calls the
// emergency hook below only when a second one cannot wait.
constexpr int kHandledSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kHandledSignals / sizeof kHandledSignals[0];

/// Everything the handlers need, kept where a signal handler can reach it
/// without allocating or locking.
struct ActiveSession {
  volatile sig_atomic_t armed = 0;
  int keyboard = -1;
  int screen = -1;
  bool haveModes = false;
  termios modes{};
  termios raw{};
  std::size_t cookedTypeAhead = 0;
  volatile sig_atomic_t redrawWanted = 0;
  int wakeRead = -1;   // the redraw pipe, kept open for the process
  int wakeWrite = -1;
  struct sigaction previousStop {};
  struct sigaction previousContinue {};
  struct sigaction previousResize {};
  void (*redrawHook)(void*) = nullptr;
  void* redrawHookContext = nullptr;
  char emergency[256];
  std::size_t emergencyLength = 0;
  struct sigaction previous[kSignalCount];
  std::terminate_handler previousTerminate = nullptr;
  void (*endHook)(void*) = nullptr;
  void* endHookContext = nullptr;
};

ActiveSession active;
bool exitHandlerRegistered = false;

/// The async-signal-safe part of every end: bytes out, modes back.
void putTerminalBack(bool sendEmergencyBytes) {
  if (sendEmergencyBytes && active.screen >= 0 && active.emergencyLength > 0) {
    std::size_t done = 0;
    while (done < active.emergencyLength) {
      const ssize_t wrote =
          ::write(active.screen, active.emergency + done, active.emergencyLength - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) break;
      done += static_cast<std::size_t>(wrote);
    }
  }
  if (active.haveModes) ::tcsetattr(active.keyboard, TCSADRAIN, &active.modes);
}

void restoreHandlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    ::sigaction(kHandledSignals[i], &active.previous[i], nullptr);
  }
  ::sigaction(SIGTSTP, &active.previousStop, nullptr);
  ::sigaction(SIGCONT, &active.previousContinue, nullptr);
  ::sigaction(SIGWINCH, &active.previousResize, nullptr);
  std::set_terminate(active.previousTerminate);
}

/// Asks for a redraw: the flag, and a byte that ends a key wait.
void wantRedraw() {
  active.redrawWanted = 1;
  if (active.wakeWrite >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t wrote = ::write(active.wakeWrite, &byte, 1);
  }
}

void onResize(int) {
  const int savedErrno = errno;
  if (active.armed) wantRedraw();
  errno = savedErrno;
}

/// A continue, after our own stop or anyone's: raw mode again, and the
/// screen drawn again, as the terminal may show anything by now.
void onContinue(int) {
  const int savedErrno = errno;
  if (active.armed) {
    if (active.haveModes) ::tcsetattr(active.keyboard, TCSADRAIN, &active.raw);
    wantRedraw();
  }
  errno = savedErrno;
}

/// A stop from outside: the terminal as the shell wants it, then the stop
/// itself with the signal's usual action; the continue comes back here.
void onStop(int signalNumber) {
  const int savedErrno = errno;
  if (active.armed) putTerminalBack(true);
  struct sigaction usual {};
  usual.sa_handler = SIG_DFL;
  sigemptyset(&usual.sa_mask);
  struct sigaction ours {};
  ::sigaction(signalNumber, &usual, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signalNumber);
  // Continued, and onContinue has set raw mode again; but a process whose
  // group has no shell left to continue it is not stopped at all, and no
  // continue comes: raw mode again here as well.
  ::sigprocmask(SIG_BLOCK, &only, nullptr);
  ::sigaction(signalNumber, &ours, nullptr);
  if (active.armed) {
    if (active.haveModes) ::tcsetattr(active.keyboard, TCSADRAIN, &active.raw);
    wantRedraw();
  }
  errno = savedErrno;
}

/// The stop watcher's emergency: the modes back before the process ends.
void onImmediateStop() {
  if (active.armed) {
    active.armed = 0;
    putTerminalBack(true);
  }
}

void onSignal(int signalNumber) {
  if (active.armed) {
    active.armed = 0;
    putTerminalBack(true);
  }
  // The signal's own action follows: it is blocked while this runs and is
  // delivered again as soon as the handler returns.
  for (int i = 0; i < kSignalCount; ++i) {
    if (kHandledSignals[i] == signalNumber) {
      ::sigaction(signalNumber, &active.previous[i], nullptr);
    }
  }
  if (signalNumber == SIGABRT) {
    ::raise(signalNumber);
    return;
  }
  // Re-executing the faulting instruction raises it again, now with the
  // usual action.
}

/// A crash or an exit() with the session still open: show the last screen
/// if that can still be done, then put everything back.
void endFromOutside() {
  if (!active.armed) return;
  if (active.endHook != nullptr) {
    void (*hook)(void*) = active.endHook;
    active.endHook = nullptr;
    hook(active.endHookContext);
  }
  if (!active.armed) return;  // the hook ended the session itself
  active.armed = 0;
  putTerminalBack(true);
  restoreHandlers();
}

void onTerminate() {
  const std::terminate_handler previous = active.previousTerminate;
  endFromOutside();
  if (previous != nullptr) previous();
  std::abort();
}

void onExit() { endFromOutside(); }

}  // namespace

std::shared_ptr<TerminalSession> TerminalSession::open(int keyboardDescriptor,
                                                       int screenDescriptor,
                                                       std::string emergencyBytes) {
  if (active.armed) return nullptr;
  active.keyboard = keyboardDescriptor;
  active.screen = screenDescriptor;
  active.haveModes = keyboardDescriptor >= 0 &&
                     ::tcgetattr(keyboardDescriptor, &active.modes) == 0;
  active.emergencyLength = std::min(emergencyBytes.size(), sizeof active.emergency);
  std::memcpy(active.emergency, emergencyBytes.data(), active.emergencyLength);
  active.endHook = nullptr;

  struct sigaction handler {};
  handler.sa_handler = onSignal;
  sigemptyset(&handler.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) {
    ::sigaction(kHandledSignals[i], &handler, &active.previous[i]);
  }
  handler.sa_handler = onStop;
  ::sigaction(SIGTSTP, &handler, &active.previousStop);
  handler.sa_handler = onContinue;
  ::sigaction(SIGCONT, &handler, &active.previousContinue);
  handler.sa_handler = onResize;
  ::sigaction(SIGWINCH, &handler, &active.previousResize);
  if (active.wakeRead < 0) {
    int ends[2];
    if (::pipe(ends) == 0) {
      for (int end : ends) {
        ::fcntl(end, F_SETFL, O_NONBLOCK);
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
      }
      active.wakeRead = ends[0];
      active.wakeWrite = ends[1];
    }
  }
  active.redrawWanted = 0;
  active.redrawHook = nullptr;
  active.previousTerminate = std::set_terminate(onTerminate);
  watchStopSignals();
  setEmergencyStopHook(onImmediateStop);
  if (!exitHandlerRegistered) {
    std::atexit(onExit);
    exitHandlerRegistered = true;
  }
  active.armed = 1;

  active.cookedTypeAhead = 0;
  if (active.haveModes) {
    termios& raw = active.raw;
    raw = active.modes;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR |
                                          BRKINT | ISTRIP | PARMRK);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(keyboardDescriptor, TCSADRAIN, &raw);
    // Whatever waits now was typed under the saved modes: a line that was
    // still being typed becomes readable as raw mode starts.
    int waiting = 0;
    if ((active.modes.c_iflag & ICRNL) != 0 &&
        ::ioctl(keyboardDescriptor, FIONREAD, &waiting) == 0 && waiting > 0) {
      active.cookedTypeAhead = static_cast<std::size_t>(waiting);
    }
  }
  return std::shared_ptr<TerminalSession>(new TerminalSession());
}

TerminalSession::~TerminalSession() { restore(); }

void TerminalSession::setEndHook(void (*hook)(void*), void* context) {
  active.endHook = nullptr;
  active.endHookContext = context;
  active.endHook = hook;
}

void TerminalSession::restore() {
  if (!active.armed) return;
  active.armed = 0;
  active.endHook = nullptr;
  active.redrawHook = nullptr;
  putTerminalBack(false);
  restoreHandlers();
}

std::size_t TerminalSession::cookedTypeAhead() const { return active.cookedTypeAhead; }

void TerminalSession::setRedrawHook(void (*hook)(void*), void* context) {
  active.redrawHook = hook;
  active.redrawHookContext = context;
}

int TerminalSession::wakeDescriptor() const { return active.wakeRead; }

bool TerminalSession::redrawWanted() { return active.redrawWanted != 0; }

void TerminalSession::redrawIfWanted() {
  // The wake bytes go first: a signal after this leaves its byte for the
  // next wait, and its flag for the check below or the next call.
  char drained[64];
  while (active.wakeRead >= 0 && ::read(active.wakeRead, drained, sizeof drained) > 0) {
  }
  if (!active.redrawWanted) return;
  active.redrawWanted = 0;
  if (active.armed && active.redrawHook != nullptr) active.redrawHook(active.redrawHookContext);
}

std::string tooSmallNotice(int columns, int rows) {
  return "The terminal is " + std::to_string(columns) + "x" + std::to_string(rows) +
         "; this program needs " + std::to_string(kMinimumColumns) + "x" +
         std::to_string(kMinimumRows) + ".";
}

bool terminalSize(int descriptor, int& columns, int& rows) {
  winsize size{};
  if (::ioctl(descriptor, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return false;
  }
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

bool localeUsesUtf8() {
  locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return false;
  const char* codeset = ::nl_langinfo_l(CODESET, locale);
  const bool utf8 = codeset != nullptr &&
                    (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  ::freelocale(locale);
  return utf8;
}

}  // namespace bbs
