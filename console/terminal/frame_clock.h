// The pace of the displays: a frame is due when a short interval has passed
// since the last one.  The check reads the kernel's coarse monotonic clock,
// a few nanoseconds, so that it can run after every screen operation.
#pragma once

#include <time.h>

#include <cstdint>

namespace bbs {

class FrameClock {
 public:
  /// At most one frame per this many milliseconds while the program prints.
  static constexpr std::int64_t kFrameIntervalMilliseconds = 30;

  /// True when a frame is due; the caller then shows one and calls shown().
  bool due() const { return now() - lastFrame_ >= kFrameIntervalMilliseconds; }
  /// Notes that a frame was shown now.
  void shown() { lastFrame_ = now(); }

 private:
  static std::int64_t now() {
    timespec time;
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &time);
    return static_cast<std::int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
  }
  std::int64_t lastFrame_ = 0;
};

}  // namespace bbs
