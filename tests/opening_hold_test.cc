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

TEST(OpeningHold, TheFilesOpeningWaitsUntilItIsLetGoOthersGoOn) {
  ScratchDirectory folder;
  folder.write("WORK.TMP", "held\r\n");
  folder.write("OTHER.TMP", "not held\r\n");
  const auto work = folder.path() / "WORK.TMP";
  const auto other = folder.path() / "OTHER.TMP";
  // One opening of WORK.TMP let through, the second held.
  OpeningHold hold(folder.path(), "WORK.TMP", 1);
  if (!hold.ok()) GTEST_SKIP() << hold.why();
  ChildStart start;
  start.work = [&] {
    for (const auto* path : {&work, &other, &work}) {
      const int opened = ::open(path->c_str(), O_RDONLY);
      if (opened < 0) return 1;
      ::close(opened);
    }
    return 7;
  };
  ChildProcess child(start);
  ASSERT_TRUE(child.started());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  pid_t opener = 0;
  ASSERT_TRUE(hold.waitForOpening(&opener, deadline));
  EXPECT_EQ(opener, child.processId());
  // Held at its third opening: the child has not got past it.
  EXPECT_FALSE(child.waitUntil(std::chrono::steady_clock::now()));
  hold.release();
  ASSERT_TRUE(child.waitUntil(deadline));
  EXPECT_EQ(child.exitCode(), 7);
}

}  // namespace
}  // namespace bbs::testing
