// The test support's hold of a file's openings (fanotify): a program's
// opening waits until the test lets it go on.
#include "tests/support/opening_hold.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/program_run.h"

namespace bbs::testing {
namespace {

TEST(OpeningHold, AnOpeningWaitsUntilItIsLetGo) {
  ScratchDirectory folder;
  folder.write("WORK.TMP", "held\r\n");
  const auto file = folder.path() / "WORK.TMP";
  OpeningHold hold(file);
  if (!hold.ok()) GTEST_SKIP() << hold.why();
  ChildStart start;
  start.work = [&file] {
    const int opened = ::open(file.c_str(), O_RDONLY);
    return opened >= 0 ? 7 : 1;
  };
  ChildProcess child(start);
  ASSERT_TRUE(child.started());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pid_t opener = 0;
  ASSERT_TRUE(hold.waitForOpening(&opener, deadline));
  EXPECT_EQ(opener, child.processId());
  // Held: the child has not got past its opening.
  EXPECT_FALSE(child.waitUntil(std::chrono::steady_clock::now()));
  hold.release();
  ASSERT_TRUE(child.waitUntil(deadline));
  EXPECT_EQ(child.exitCode(), 7);
}

}  // namespace
}  // namespace bbs::testing
