#include "tests/support/process_state.h"

#include <sys/ioctl.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace bbs::testing {
namespace {

/// How long each wait looks, and how often.
constexpr std::chrono::seconds kStateWait{10};
constexpr std::chrono::milliseconds kStateLook{2};

/// Where the process sleeps, the kernel's name for it (empty where it runs
/// or where there is no /proc).
std::string sleepsIn(pid_t process) {
  std::ifstream channel("/proc/" + std::to_string(process) + "/wchan");
  return std::string(std::istreambuf_iterator<char>(channel), {});
}

/// Looks at the process's state until `holds` is true (true) or the
/// deadline has passed (false).
template <typename Holds>
bool lookUntil(std::chrono::steady_clock::time_point deadline, Holds holds) {
  for (;;) {
    if (holds()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kStateLook);
  }
}

}  // namespace

bool waitUntilPolling(pid_t process) {
  return lookUntil(std::chrono::steady_clock::now() + kStateWait,
                   [&] { return sleepsIn(process).find("poll") != std::string::npos; });
}

bool waitUntilKeyWait(pid_t process) {
  const auto paused = [&] { return sleepsIn(process).find("nanosleep") != std::string::npos; };
  return lookUntil(std::chrono::steady_clock::now() + kStateWait, paused) &&
         waitUntilPolling(process);
}

bool waitUntilWaitingForMore(pid_t process, int pipe) {
  // The kernel's pipe reads sleep in functions named for it (pipe_read,
  // anon_pipe_read, pipe_wait, as the kernel's version goes); a sleep in
  // a write to the terminal, with the pipe read dry, is no wait for more.
  const auto waiting = [&] {
    int unread = -1;
    if (::ioctl(pipe, FIONREAD, &unread) != 0 || unread != 0) return false;
    return sleepsIn(process).find("pipe") != std::string::npos;
  };
  return lookUntil(std::chrono::steady_clock::now() + kStateWait, waiting);
}

/// True when the process sleeps where the kernel keeps a write to a
/// terminal whose output is stopped (the terminal's wait, not a poll).
bool inHeldTerminalWrite(pid_t process) {
  return sleepsIn(process).find("wait_woken") != std::string::npos;
}

bool waitUntilWritingToAHeldTerminal(pid_t process) {
  return lookUntil(std::chrono::steady_clock::now() + kStateWait,
                   [&] { return inHeldTerminalWrite(process); });
}

unsigned long long bytesWrittenBy(pid_t process) {
  std::ifstream counts("/proc/" + std::to_string(process) + "/io");
  std::string name;
  unsigned long long value = 0;
  while (counts >> name >> value) {
    if (name == "wchar:") return value;
  }
  return 0;
}

bool waitUntilWrittenMoreThan(pid_t process, unsigned long long bytes) {
  return lookUntil(std::chrono::steady_clock::now() + kStateWait,
                   [&] { return bytesWrittenBy(process) > bytes; });
}

}  // namespace bbs::testing
