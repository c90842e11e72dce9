#include "tests/support/terminal_hold.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/process_state.h"

namespace bbs::testing {

TerminalHold::TerminalHold(const std::filesystem::path& terminal) {
  terminal_ = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(terminal_, 0) << "cannot open " << terminal.string();
}

TerminalHold::~TerminalHold() {
  release();
  if (terminal_ >= 0) ::close(terminal_);
}

void TerminalHold::hold() {
  if (terminal_ >= 0 && ::tcflow(terminal_, TCOOFF) == 0) held_ = true;
}

void TerminalHold::release() {
  if (held_ && ::tcflow(terminal_, TCOON) == 0) held_ = false;
}

bool TerminalHold::letOneWriteThrough(pid_t process) {
  if (!held_ || !waitUntilWritingToAHeldTerminal(process)) return false;
  release();
  const bool wentOn = waitUntilPastItsTerminalWrite(process);
  hold();
  return wentOn;
}

}  // namespace bbs::testing
