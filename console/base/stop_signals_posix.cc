#include "console/base/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "console/base/ends.h"

namespace bbs {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

volatile sig_atomic_t noted = 0;
void (*volatile emergencyHook)() = nullptr;
bool watching = false;

// A signal that comes between the check of `noted` (or `wakeNoted`) and the
// start of a wait would not wake that wait: the handler also writes a byte
// into this pipe, which every wait watches, so no wake-up is lost.  The
// bytes say only "look at the notes": a wait empties the pipe whenever it
// finds it readable, and the notes say what there is to do.
int wakeRead = -1;
int wakeWrite = -1;

// 1 when wakeInputWait was called since the last takeWake.
volatile sig_atomic_t wakeNoted = 0;

/// Async-signal-safe: one byte into the pipe, errno kept; a full pipe
/// already holds a byte, which is as good.
void knockOnPipe() {
  if (wakeWrite < 0) return;
  const int savedErrno = errno;
  const char byte = 0;
  (void)!::write(wakeWrite, &byte, 1);
  errno = savedErrno;
}

/// Empties the pipe of the bytes written so far.
void emptyPipe() {
  char bytes[64];
  while (wakeRead >= 0 && ::read(wakeRead, bytes, sizeof bytes) > 0) {
  }
}

void onStopSignal(int signalNumber) {
  if (noted == 0) {
    noted = signalNumber;
    knockOnPipe();
    return;
  }
  if (void (*hook)() = emergencyHook) hook();
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

}  // namespace

void watchStopSignals() {
  if (watching) return;
  watching = true;
  // pipe and fcntl rather than pipe2, which not every POSIX system has.
  int ends[2];
  if (::pipe(ends) == 0) {
    for (int end : ends) {
      ::fcntl(end, F_SETFD, FD_CLOEXEC);
      ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    wakeRead = ends[0];
    wakeWrite = ends[1];
  }
  struct sigaction handler {};
  handler.sa_handler = onStopSignal;
  sigemptyset(&handler.sa_mask);
  // No SA_RESTART: a wait interrupted by the signal returns, so that the
  // program can look at what was noted.
  for (int signalNumber : kStopSignals) ::sigaction(signalNumber, &handler, nullptr);
  // A write past the file size limit (ulimit -f) would kill the process
  // half-way through a file; ignored, the write fails with EFBIG instead,
  // which the program reports as "Disk full" after closing its files.
  ::signal(SIGXFSZ, SIG_IGN);
}

int stopSignalNoted() { return noted; }

void stopIfSignalled() {
  if (noted != 0) throw EndRequest{false, noted};
}

void wakeInputWait() {
  wakeNoted = 1;
  knockOnPipe();
}

bool takeWake() {
  // The pipe first: a wake after this leaves its byte for the next wait and
  // its note for the next call.
  emptyPipe();
  if (wakeNoted == 0) return false;
  wakeNoted = 0;
  return true;
}

short waitForInput(int descriptor, int timeoutMilliseconds, bool endOnWake) {
  // A wait without endOnWake that a wake interrupts goes on for the time
  // that is left.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(std::max(timeoutMilliseconds, 0));
  int timeout = timeoutMilliseconds;
  for (;;) {
    stopIfSignalled();
    if (endOnWake && wakeNoted != 0) return 0;
    pollfd waiting[2] = {{descriptor, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    const int ready = ::poll(waiting, 2, timeout);
    if (ready < 0 && errno == EINTR) continue;
    stopIfSignalled();
    if (ready < 0) return POLLERR;
    if ((waiting[1].revents & POLLIN) != 0) emptyPipe();
    if (waiting[0].revents != 0 || ready == 0 || endOnWake) return waiting[0].revents;
    if (timeoutMilliseconds >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return 0;
      timeout = static_cast<int>(left.count());
    }
  }
}

void setEmergencyStopHook(void (*hook)()) { emergencyHook = hook; }

void passOnStopSignal() {
  const int signalNumber = noted;
  if (signalNumber == 0) return;
  ::signal(signalNumber, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signalNumber);
}

}  // namespace bbs
