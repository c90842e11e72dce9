// Test support: holding a file's opening.  The kernel's fanotify holds
// every opening of a watched file by another process until the test lets
// it go on, so that a test can act at the moment a program opens a file of
// its own (a work file read back, say), however fast the program runs.
// It needs Linux and the right to administer the system (root); elsewhere
// ok() is false, and the test skips, saying so.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace bbs::testing {

class OpeningHold {
 public:
  /// Holds every later opening of the file (which must exist).
  explicit OpeningHold(const std::filesystem::path& file);
  /// Lets every held opening go on, and holds no more.
  ~OpeningHold();
  OpeningHold(const OpeningHold&) = delete;
  OpeningHold& operator=(const OpeningHold&) = delete;

  /// True when the file's openings are held; else why() says why not.
  bool ok() const { return notices_ >= 0; }
  const std::string& why() const { return why_; }

  /// Waits until an opening of the file is held, and gives the process
  /// that opens it; false at the deadline.
  bool waitForOpening(pid_t* opener, std::chrono::steady_clock::time_point deadline);

  /// Lets the held openings go on, and holds no more; later calls do nothing.
  void release();

 private:
  /// Answers "go on" to the held opening whose descriptor is given.
  void allow(int opened);

  int notices_ = -1;
  int held_ = -1;  // the descriptor of the opening waitForOpening holds
  std::string why_;
};

}  // namespace bbs::testing
