// The stop watcher's one self-pipe carries two kinds of wake: a stop signal
// and a redraw wanted by the terminal.  A wake must end only the waits that
// take wakes, and must be taken out of the pipe by the wait that sees it, so
// that a resize during a listing read from a pipe cannot make later waits
// find the pipe readable with nothing new, over and over.
#include "console/base/stop_signals.h"

#include <poll.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

namespace bbs {
namespace {

/// A pipe whose ends close with it.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    read = ends[0];
    write = ends[1];
  }
  ~Pipe() {
    ::close(read);
    ::close(write);
  }
};

/// Puts one byte into the descriptor.
void putByte(int descriptor) { ASSERT_EQ(::write(descriptor, "x", 1), 1); }

/// Takes one byte out of the descriptor.
void takeByte(int descriptor) {
  char byte = 0;
  ASSERT_EQ(::read(descriptor, &byte, 1), 1);
}

class WakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    watchStopSignals();
    takeWake();
  }
  void TearDown() override { takeWake(); }
};

TEST_F(WakeTest, AWakeEndsAWaitThatTakesWakesOnceAndIsTakenOnce) {
  Pipe listing;
  wakeInputWait();
  wakeInputWait();
  EXPECT_EQ(waitForInput(listing.read, -1, true), 0);
  EXPECT_TRUE(takeWake());
  EXPECT_FALSE(takeWake());
  // Taken, the wake no longer ends a wait: this one waits for the byte that
  // another thread puts in once it knows the wait is about to start.
  Pipe ready;
  std::thread writer([&] {
    takeByte(ready.read);
    putByte(listing.write);
  });
  putByte(ready.write);
  EXPECT_NE(waitForInput(listing.read, -1, true) & POLLIN, 0);
  writer.join();
}

TEST_F(WakeTest, AWaitThatTakesNoWakesEmptiesThePipeAndKeepsTheWakeForItsTaker) {
  // A listing read from a pipe while the terminal wants a redraw: the read's
  // wait goes on past the wake to the listing's byte, more than once.
  Pipe listing;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    wakeInputWait();
    Pipe ready;
    std::thread writer([&] {
      takeByte(ready.read);
      putByte(listing.write);
    });
    putByte(ready.write);
    EXPECT_NE(waitForInput(listing.read, -1) & POLLIN, 0);
    writer.join();
    takeByte(listing.read);
  }
  // The wakes are still noted for the terminal's key wait, which ends at
  // once; the pipe is empty, so once taken the next wait times out.
  EXPECT_EQ(waitForInput(listing.read, -1, true), 0);
  EXPECT_TRUE(takeWake());
  EXPECT_EQ(waitForInput(listing.read, 0, true), 0);
  EXPECT_FALSE(takeWake());
}

}  // namespace
}  // namespace bbs
