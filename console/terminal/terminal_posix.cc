#include "console/terminal/terminal.h"

#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>
#ifdef __APPLE__
#include <xlocale.h>  // newlocale and nl_langinfo_l under _XOPEN_SOURCE
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>

#include "console/base/stop_signals.h"

namespace bbs {

namespace {

// Every other signal whose usual action ends the process.  The stop
// signals (SIGTERM, SIGHUP, SIGINT, SIGQUIT) are the stop watcher's: it lets
// the program write its files out first, and calls the emergency hook below
// only when a second one cannot wait.  SIGXFSZ is ignored by the watcher, so
// that a write past the file size limit fails as a full disk.
constexpr int kHandledSignals[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,    SIGABRT, SIGUSR1,
                                   SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF};
constexpr int kSignalCount = sizeof kHandledSignals / sizeof kHandledSignals[0];

/// True for the signals that a faulting instruction raises.
bool isFaultSignal(int signalNumber) {
  return signalNumber == SIGSEGV || signalNumber == SIGBUS || signalNumber == SIGFPE ||
         signalNumber == SIGILL;
}

/// The most bytes the emergency end sends.
constexpr std::size_t kEmergencyRoom = 256;

/// Everything the handlers need, kept where a signal handler can reach it
/// without allocating or locking.
struct ActiveSession {
  // 1 while a session holds the terminal; the handlers do nothing at 0.
  volatile sig_atomic_t armed = 0;
  int keyboard = -1;       // the keyboard's descriptor, whose modes are changed
  int screen = -1;         // the screen's descriptor, where the emergency bytes go
  bool haveModes = false;  // the keyboard is a terminal and its modes were read
  termios modes{};         // the keyboard's modes as found, put back at the end
  termios raw{};           // the raw modes set at the start and again after a stop
  // The bytes the terminal had cooked (CR into LF) before raw mode began.
  std::size_t cookedTypeAhead = 0;
  // 1 when a resize or a continue asks for the screen to be drawn again.
  volatile sig_atomic_t redrawWanted = 0;
  // 1 when the process has been continued since the continue hook last ran.
  volatile sig_atomic_t continued = 0;
  struct sigaction previousStop {};      // SIGTSTP's action before the session
  struct sigaction previousContinue {};  // SIGCONT's
  struct sigaction previousResize {};    // SIGWINCH's
  // Called, outside any handler, when a redraw is wanted; with its context.
  void (*redrawHook)(void*) = nullptr;
  void* redrawHookContext = nullptr;
  // Called, outside any handler, after a continue; with its context.
  void (*continueHook)(void*) = nullptr;
  void* continueHookContext = nullptr;
  // The emergency bytes in two buffers: the display fills the one not in
  // use and then switches, so that a signal always finds a whole one.
  char emergency[2][kEmergencyRoom];
  std::size_t emergencyLength[2] = {0, 0};   // the bytes each buffer holds
  volatile sig_atomic_t emergencyInUse = 0;  // the buffer a signal sends
  int lastColumns = 0;                       // the screen's size when last measured
  int lastRows = 0;
  struct sigaction previous[kSignalCount];             // the ending signals' actions before
  std::terminate_handler previousTerminate = nullptr;  // put back at the end
  // Called once at a crash or an exit() with the session still open,
  // before the terminal goes back (the display's last screen); with its context.
  void (*endHook)(void*) = nullptr;
  void* endHookContext = nullptr;
};

ActiveSession active;
bool exitHandlerRegistered = false;

/// Stores the bytes as the emergency bytes (cut to the room there is).
void storeEmergencyBytes(const std::string& bytes) {
  const int spare = active.emergencyInUse == 0 ? 1 : 0;
  const std::size_t length = std::min(bytes.size(), kEmergencyRoom);
  std::memcpy(active.emergency[spare], bytes.data(), length);
  active.emergencyLength[spare] = length;
  active.emergencyInUse = spare;
}

/// What becomes of the keys typed ahead when the modes go back.
enum class TypedAhead { Kept, Discarded };

/// The async-signal-safe part of every end: bytes out, modes back.  At an
/// end the keys typed ahead are discarded, so that none reaches the shell.
void putTerminalBack(bool sendEmergencyBytes, TypedAhead typedAhead) {
  const int inUse = active.emergencyInUse;
  const std::size_t length = active.emergencyLength[inUse];
  if (sendEmergencyBytes && active.screen >= 0 && length > 0) {
    std::size_t done = 0;
    while (done < length) {
      const ssize_t wrote = ::write(active.screen, active.emergency[inUse] + done, length - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) break;
      done += static_cast<std::size_t>(wrote);
    }
  }
  if (active.haveModes) {
    ::tcsetattr(active.keyboard, typedAhead == TypedAhead::Discarded ? TCSAFLUSH : TCSADRAIN,
                &active.modes);
  }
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

/// Asks for a redraw: the flag, and a wake that ends a key wait.
void wantRedraw() {
  active.redrawWanted = 1;
  wakeInputWait();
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
    active.continued = 1;
    wantRedraw();
  }
  errno = savedErrno;
}

/// A stop from outside: the terminal as the shell wants it, then the stop
/// itself with the signal's usual action; the continue comes back here.
void onStop(int signalNumber) {
  const int savedErrno = errno;
  if (active.armed) putTerminalBack(true, TypedAhead::Kept);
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
    active.continued = 1;
    wantRedraw();
  }
  errno = savedErrno;
}

/// The stop watcher's emergency: the modes back before the process ends.
void onImmediateStop() {
  if (active.armed) {
    active.armed = 0;
    putTerminalBack(true, TypedAhead::Discarded);
  }
}

/// A signal that ends the process: the terminal back, then the end that the
/// signal itself makes, so that the shell sees its true cause.
void onSignal(int signalNumber, siginfo_t* information, void*) {
  if (active.armed) {
    active.armed = 0;
    putTerminalBack(true, TypedAhead::Discarded);
  }
  // A fault raised by an instruction comes again when the handler returns
  // and that instruction runs once more, now with the previous action (a
  // core dump, or a sanitizer's report).  A signal sent by a process comes
  // only once: it is raised again with its usual action, delivered as soon
  // as the handler returns and the signal is unblocked.
  const bool fromFault =
      isFaultSignal(signalNumber) && information != nullptr && information->si_code > 0;
  for (int i = 0; i < kSignalCount; ++i) {
    if (kHandledSignals[i] == signalNumber) {
      ::sigaction(signalNumber, &active.previous[i], nullptr);
    }
  }
  if (fromFault) return;
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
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
  putTerminalBack(true, TypedAhead::Discarded);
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

std::shared_ptr<TerminalSession> TerminalSession::open(int keyboardDescriptor, int screenDescriptor,
                                                       std::string emergencyBytes) {
  if (active.armed) return nullptr;
  active.keyboard = keyboardDescriptor;
  active.screen = screenDescriptor;
  active.haveModes = keyboardDescriptor >= 0 && ::tcgetattr(keyboardDescriptor, &active.modes) == 0;
  storeEmergencyBytes(emergencyBytes);
  active.endHook = nullptr;
  active.lastColumns = 0;
  active.lastRows = 0;
  if (screenDescriptor >= 0) terminalSize(screenDescriptor, active.lastColumns, active.lastRows);

  struct sigaction ending {};
  ending.sa_sigaction = onSignal;
  ending.sa_flags = SA_SIGINFO;
  sigemptyset(&ending.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) {
    ::sigaction(kHandledSignals[i], nullptr, &active.previous[i]);
    // A signal that whoever started the program ignores stays ignored.
    if (active.previous[i].sa_handler == SIG_IGN &&
        (active.previous[i].sa_flags & SA_SIGINFO) == 0) {
      continue;
    }
    ::sigaction(kHandledSignals[i], &ending, nullptr);
  }
  struct sigaction handler {};
  sigemptyset(&handler.sa_mask);
  handler.sa_handler = onStop;
  ::sigaction(SIGTSTP, &handler, &active.previousStop);
  handler.sa_handler = onContinue;
  ::sigaction(SIGCONT, &handler, &active.previousContinue);
  handler.sa_handler = onResize;
  ::sigaction(SIGWINCH, &handler, &active.previousResize);
  active.redrawWanted = 0;
  active.redrawHook = nullptr;
  active.continued = 0;
  active.continueHook = nullptr;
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
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | PARMRK);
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
  active.continueHook = nullptr;
  putTerminalBack(false, TypedAhead::Discarded);
  restoreHandlers();
}

std::size_t TerminalSession::cookedTypeAhead() const { return active.cookedTypeAhead; }

void TerminalSession::setRedrawHook(void (*hook)(void*), void* context) {
  active.redrawHook = hook;
  active.redrawHookContext = context;
}

void TerminalSession::setContinueHook(void (*hook)(void*), void* context) {
  active.continueHook = hook;
  active.continueHookContext = context;
}

void TerminalSession::setEmergencyBytes(const std::string& bytes) { storeEmergencyBytes(bytes); }

void TerminalSession::noteSize(int columns, int rows) {
  active.lastColumns = columns;
  active.lastRows = rows;
}

void TerminalSession::noticeResize() {
  if (active.screen < 0 || !active.armed) return;
  int columns = 0;
  int rows = 0;
  if (!terminalSize(active.screen, columns, rows)) return;
  if (columns == active.lastColumns && rows == active.lastRows) return;
  active.lastColumns = columns;
  active.lastRows = rows;
  active.redrawWanted = 1;
}

bool TerminalSession::redrawWanted() { return active.redrawWanted != 0; }

void TerminalSession::redrawIfWanted() {
  // The wake goes first: a signal after this leaves its wake for the next
  // wait, and its flag for the check below or the next call.
  takeWake();
  if (active.continued) {
    active.continued = 0;
    if (active.armed && active.continueHook != nullptr) {
      active.continueHook(active.continueHookContext);
    }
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

namespace {

/// The locale name the C library takes for the character type: LC_ALL,
/// LC_CTYPE or LANG, the first that is set and not empty.
const char* characterTypeLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

/// True when a locale's name says UTF-8 ("en_US.UTF-8", "de_DE.utf8").
bool nameSaysUtf8(const char* name) {
  if (name == nullptr) return false;
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return false;
  std::string codeset;
  for (const char* at = dot + 1; *at != '\0' && *at != '@'; ++at) {
    if (*at != '-' && *at != '_') codeset += static_cast<char>(std::tolower(*at));
  }
  return codeset == "utf8";
}

}  // namespace

bool localeUsesUtf8() {
  locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  // A locale that is not installed: its name still tells what the user's
  // terminal speaks.
  if (locale == static_cast<locale_t>(0)) return nameSaysUtf8(characterTypeLocaleName());
  const char* codeset = ::nl_langinfo_l(CODESET, locale);
  const bool utf8 = codeset != nullptr &&
                    (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  ::freelocale(locale);
  return utf8;
}

std::optional<std::array<char32_t, 256>> localeEightBitCharacters() {
  locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return std::nullopt;
  std::optional<std::array<char32_t, 256>> characters;
  // btowc answers for the thread's locale: this one, for a moment.
  const locale_t previous = ::uselocale(locale);
  if (MB_CUR_MAX == 1) {
    std::array<char32_t, 256> table{};
    bool any = false;
    for (int byte = 128; byte < 256; ++byte) {
      const wint_t wide = ::btowc(byte);
      if (wide == WEOF) continue;
      table[static_cast<std::size_t>(byte)] = static_cast<char32_t>(wide);
      any = true;
    }
    if (any) characters = table;
  }
  ::uselocale(previous);
  ::freelocale(locale);
  return characters;
}

}  // namespace bbs
