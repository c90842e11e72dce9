#include <io.h>
#include <windows.h>

#include <atomic>

#include "console/base/ends.h"
#include "console/base/stop_signals.h"
#include "console/base/stop_signals_win32.h"

namespace bbs {
namespace {

// The control event noted, as its type plus one (CTRL_C_EVENT is 0, so
// that 0 stays "none").
std::atomic<int> noted{0};
std::atomic<void (*)()> emergencyHook{nullptr};
std::atomic<void (*)()> breakHook{nullptr};
bool watching = false;

// Set when a stop is noted, so that every wait ends at once.
HANDLE stopEvent = nullptr;
// Set once the program has put everything back after a stop, so that the
// thread delivering the event may let Windows end the process.
HANDLE stoppedEvent = nullptr;

/// How long the delivering thread waits for the files to be written out.
/// Windows ends a process about five seconds after the console closes.
constexpr DWORD kStopWaitMilliseconds = 4500;

BOOL WINAPI onControlEvent(DWORD type) {
  // At a keyboard Ctrl-C is the break key; without one (a run from the
  // command line, or keys from a pipe) it stops the program as Ctrl-Break
  // does, the way SIGINT does on Unix.
  if (type == CTRL_C_EVENT) {
    if (void (*hook)() = breakHook.load()) {
      hook();
      return TRUE;
    }
  }
  int expected = 0;
  if (noted.compare_exchange_strong(expected, static_cast<int>(type) + 1)) {
    SetEvent(stopEvent);
    // Ctrl-C and Ctrl-Break leave the process to end itself at its stop
    // point; the other events end it once this handler returns, so it
    // waits for that.
    if (type != CTRL_BREAK_EVENT && type != CTRL_C_EVENT) {
      WaitForSingleObject(stoppedEvent, kStopWaitMilliseconds);
    }
    return TRUE;
  }
  // A second event while the first waits for a stop point ends the process
  // at once, after the console is put back.
  if (void (*hook)() = emergencyHook.load()) hook();
  ExitProcess(kControlEventExitCode);
}

}  // namespace

void watchStopSignals() {
  if (watching) return;
  watching = true;
  stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  stoppedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onControlEvent, TRUE);
}

int stopSignalNoted() { return noted.load(); }

void stopIfSignalled() {
  if (const int event = noted.load(); event != 0) throw EndRequest{false, event};
}

bool waitForHandle(void* handle, int timeoutMilliseconds) {
  stopIfSignalled();
  HANDLE waiting[2] = {handle, stopEvent};
  const DWORD count = stopEvent != nullptr ? 2 : 1;
  const DWORD timeout =
      timeoutMilliseconds < 0 ? INFINITE : static_cast<DWORD>(timeoutMilliseconds);
  const DWORD result = WaitForMultipleObjects(count, waiting, FALSE, timeout);
  stopIfSignalled();
  return result == WAIT_OBJECT_0;
}

short waitForInput(int descriptor, int timeoutMilliseconds, bool /*endOnWake*/) {
  // Pipes cannot be waited on: they are looked into at short intervals,
  // which the stop event cuts short.  Files and devices are always ready.
  // No wait here ends on a wake: only the terminal's keyboard, which
  // Windows does not build, asks for one.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_PIPE) {
    stopIfSignalled();
    return 1;
  }
  constexpr DWORD kLookMilliseconds = 10;
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    stopIfSignalled();
    DWORD available = 0;
    // A pipe whose writer has gone fails here: its end is ready to be read.
    if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) || available > 0) {
      return 1;
    }
    if (timeoutMilliseconds >= 0 &&
        GetTickCount64() - start >= static_cast<ULONGLONG>(timeoutMilliseconds)) {
      return 0;
    }
    if (stopEvent != nullptr) {
      WaitForSingleObject(stopEvent, kLookMilliseconds);
    } else {
      Sleep(kLookMilliseconds);
    }
  }
}

void setEmergencyStopHook(void (*hook)()) { emergencyHook = hook; }

void setBreakEventHook(void (*hook)()) { breakHook = hook; }

void passOnStopSignal() {
  if (noted.load() == 0) return;
  if (stoppedEvent != nullptr) SetEvent(stoppedEvent);
  ExitProcess(kControlEventExitCode);
}

}  // namespace bbs
