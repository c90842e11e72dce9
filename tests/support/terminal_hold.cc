/*
 * Stops a terminal's output with tcflow, so that a program writing to it blocks, and lets it on a
 * write at a time. The open descriptor stands for the hold, so holding twice or releasing twice
 * does nothing.
 */
#include "tests/support/terminal_hold.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/process_state.h"

namespace bbs::testing {

TerminalHold::TerminalHold(const std::filesystem::path& terminal) : path_(terminal) {}

TerminalHold::~TerminalHold() { release(); }

void TerminalHold::hold() {
  if (terminal_ >= 0) return;
  // O_NOCTTY keeps the terminal from becoming the test's controlling one.
  terminal_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(terminal_, 0) << "cannot open " << path_.string();
  if (terminal_ >= 0 && ::tcflow(terminal_, TCOOFF) != 0) {
    ADD_FAILURE() << "cannot hold the output of " << path_.string();
    ::close(terminal_);
    terminal_ = -1;
  }
}

void TerminalHold::release() {
  if (terminal_ < 0) return;
  ::tcflow(terminal_, TCOON);
  ::close(terminal_);
  terminal_ = -1;
}

bool TerminalHold::letOneWriteThrough(pid_t process) {
  if (terminal_ < 0 || !waitUntilWritingToAHeldTerminal(process)) return false;
  // The kernel counts a write's bytes once it is carried out.
  const unsigned long long before = bytesWrittenBy(process);
  // The count is taken before this, or the write could finish unnoticed.
  release();
  const bool wentOn = waitUntilWrittenMoreThan(process, before);
  // Holds again even when no write was seen.
  hold();
  return wentOn;
}

bool TerminalHold::letOnUntil(pid_t process, const std::function<bool()>& holds,
                              std::chrono::steady_clock::time_point deadline) {
  while (std::chrono::steady_clock::now() < deadline) {
    if (!waitUntilWritingToAHeldTerminal(process)) return false;
    // Asked only once the process is found waiting in a write, not while it runs on.
    if (holds()) return true;
    if (!letOneWriteThrough(process)) return false;
  }
  return false;
}

}  // namespace bbs::testing
