// The pace of the displays: a frame is due when a short interval has passed
// since the last one.  The check reads the kernel's coarse monotonic clock,
// a few nanoseconds, so that it can run after every screen operation (the
// plain monotonic clock where the system has no coarse one; on Windows,
// which has neither, the steady clock).
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>

namespace bbs {

class FrameClock {
 public:
  /// At most one frame per this many milliseconds while the program prints.
  static constexpr std::int64_t kFrameIntervalMilliseconds = 30;

  /// A clock that makes a frame due every interval.
  explicit FrameClock(std::int64_t intervalMilliseconds = kFrameIntervalMilliseconds)
      : interval_(intervalMilliseconds) {}

  /// True when a frame is due; the caller then shows one and calls shown().
  bool due() const { return now() - lastFrame_ >= interval_; }
  /// Notes that a frame was shown now.
  void shown() { lastFrame_ = now(); }

 private:
  static std::int64_t now() {
#ifdef _WIN32
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
#else
    timespec time;
#ifdef CLOCK_MONOTONIC_COARSE
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &time);
#else
    ::clock_gettime(CLOCK_MONOTONIC, &time);  // the coarse clock is Linux's alone
#endif
    return static_cast<std::int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
#endif
  }
  std::int64_t interval_;
  std::int64_t lastFrame_ = 0;
};

}  // namespace bbs
