// Test support: a listing that never ends.  A named pipe whose reading end
// a run is given as its listing, fed by a thread with one line over and
// over until the test stops it; so a run on it goes on for as long as the
// test needs, however fast the machine, and ends only by what the test does
// to it (a stop signal, a Ctrl-C).
#pragma once

#include <filesystem>
#include <string>
#include <thread>

namespace bbs::testing {

class EndlessListing {
 public:
  /// Makes the named pipe at the path and starts feeding it the line; the
  /// pipe is held open at both ends, so that neither this nor the run's
  /// opening waits for the other.  A pipe that cannot be made fails the
  /// test that made it (see ok()).
  EndlessListing(const std::filesystem::path& path, std::string line);
  /// Stops the feeding and closes the pipe.
  ~EndlessListing();
  EndlessListing(const EndlessListing&) = delete;
  EndlessListing& operator=(const EndlessListing&) = delete;

  /// True when the pipe was made and is being fed.
  bool ok() const { return pipe_ >= 0; }

  /// Stops the feeding; later calls do nothing.
  void stop();

 private:
  void feed();

  std::string line_;
  int pipe_ = -1;
  int wake_[2] = {-1, -1};  // written by stop() to end the feeder's wait
  std::thread feeder_;
};

}  // namespace bbs::testing
