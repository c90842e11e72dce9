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

/// A child on a terminal of its own that writes the lines 1 to 2000, one
/// write each.
ChildStart numberedLines() {
  ChildStart start;
  start.work = [] {
    for (int line = 1; line <= 2000; ++line) {
      const std::string text = std::to_string(line) + "\n";
      if (::write(1, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return 1;
    }
    return 0;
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
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  EXPECT_FALSE(child.waitForOutput("2000\r\n", std::chrono::steady_clock::now()))
      << "the last line came out while held";
  screen.release();
  ASSERT_TRUE(child.waitUntil(deadline));
  EXPECT_EQ(child.exitCode(), 0);
  EXPECT_NE(child.output().find("1999\r\n2000\r\n"), std::string::npos);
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
  screen.release();
  ASSERT_TRUE(child.waitUntil(deadline));
  EXPECT_EQ(child.exitCode(), 0);
}

}  // namespace
}  // namespace bbs::testing
