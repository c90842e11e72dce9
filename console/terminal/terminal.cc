#include "console/terminal/terminal.h"

#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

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
  std::set_terminate(active.previousTerminate);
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
  active.previousTerminate = std::set_terminate(onTerminate);
  watchStopSignals();
  setEmergencyStopHook(onImmediateStop);
  if (!exitHandlerRegistered) {
    std::atexit(onExit);
    exitHandlerRegistered = true;
  }
  active.armed = 1;

  if (active.haveModes) {
    termios raw = active.modes;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR |
                                          BRKINT | ISTRIP | PARMRK);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(keyboardDescriptor, TCSADRAIN, &raw);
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
  putTerminalBack(false);
  restoreHandlers();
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
