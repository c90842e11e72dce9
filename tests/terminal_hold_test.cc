// The test support's hold of a terminal's output: a write to a held
// terminal waits, one write is let through at a time, and a release lets
// the rest go.
#include "tests/support/terminal_hold.h"

#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/process_state.h"

namespace bbs::testing {
namespace {

/// A child on a terminal of its own that writes numbered lines, one write
/// each, until it is killed, working a while between two as a program does
/// between two frames: it never runs out of writes, however long the test
/// takes to hold it again, and does not fill the terminal's buffer, which
/// nobody reads while the test looks.
ChildStart numberedLines() {
  ChildStart start;
  start.work = [] {
    for (long line = 1;; ++line) {
      volatile unsigned long work = 0;
      for (unsigned long step = 0; step < 2000000; ++step) work = work + step;
      const std::string text = std::to_string(line) + "\n";
      if (::write(1, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return 1;
    }
  };
  start.terminal = TerminalSize{80, 25};
  return start;
}

TEST(TerminalHold, WritesWaitWhileHeldOneIsLetThroughAtATimeAndAReleaseLetsAllGo) {
  const ChildStart start = numberedLines();
  ChildProcess child(start);
  ASSERT_TRUE(child.started());
  ASSERT_FALSE(child.terminalPath().empty());
  TerminalHold screen(child.terminalPath());
  screen.hold();
  ASSERT_TRUE(waitUntilWritingToAHeldTerminal(child.processId()));
  for (int write = 0; write < 3; ++write) {
    SCOPED_TRACE("write " + std::to_string(write + 1) + " let through");
    ASSERT_TRUE(screen.letOneWriteThrough(child.processId()));
    EXPECT_TRUE(waitUntilWritingToAHeldTerminal(child.processId())) << "held at the next";
  }
  // Once let go, it writes on: the kernel's count of its bytes grows past
  // what it had written while held.
  const unsigned long long whileHeld = bytesWrittenBy(child.processId());
  screen.release();
  EXPECT_TRUE(waitUntilWrittenMoreThan(child.processId(), whileHeld + 40));
}

TEST(TerminalHold, ItIsLetOnUntilWhatItWaitsForHolds) {
  const ChildStart start = numberedLines();
  ChildProcess child(start);
  ASSERT_TRUE(child.started());
  TerminalHold screen(child.terminalPath());
  screen.hold();
  int looks = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  EXPECT_TRUE(screen.letOnUntil(
      child.processId(), [&] { return ++looks == 5; }, deadline));
  EXPECT_EQ(looks, 5) << "one look at each write held";
  EXPECT_TRUE(waitUntilWritingToAHeldTerminal(child.processId())) << "still held";
}

}  // namespace
}  // namespace bbs::testing
