#include "console/base/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "console/base/ends.h"

namespace bbs {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

volatile sig_atomic_t noted = 0;
void (*volatile emergencyHook)() = nullptr;
bool watching = false;

// A signal that comes between the check of `noted` and the start of a wait
// would not wake that wait: the handler also writes a byte into this pipe,
// which every wait watches, so no wake-up is lost.
int wakeRead = -1;
int wakeWrite = -1;

void onStopSignal(int signalNumber) {
  if (noted == 0) {
    noted = signalNumber;
    if (wakeWrite >= 0) {
      const int savedErrno = errno;
      const char byte = 0;
      (void)!::write(wakeWrite, &byte, 1);
      errno = savedErrno;
    }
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

short waitForInput(int descriptor, int timeoutMilliseconds, int wakeDescriptor) {
  for (;;) {
    stopIfSignalled();
    // The stop watcher's own wake pipe, then the caller's.
    pollfd waiting[3] = {{descriptor, POLLIN, 0}, {wakeRead, POLLIN, 0},
                         {wakeDescriptor, POLLIN, 0}};
    const int ready = ::poll(waiting, 3, timeoutMilliseconds);
    if (ready < 0 && errno == EINTR) continue;
    stopIfSignalled();
    if (ready < 0) return POLLERR;
    return waiting[0].revents;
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
