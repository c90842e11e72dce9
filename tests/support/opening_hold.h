// Test support: holding a file's opening.  The kernel's fanotify holds
// every opening of a file in a watched folder until the test answers it;
// the hold lets through the openings of other files, and a given number of
// those of the file named, and holds the next: so that a test can act at
// the moment a program opens a file of its own (a work file read back,
// say), however fast the program runs.  While it holds, any opening in the
// folder waits, the test's own too: a test looks into the folder only once
// it has released the hold.  It needs Linux and the right to administer
// the system (root); elsewhere ok() is false, and the test skips, saying so.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace bbs::testing {

class OpeningHold {
 public:
  /// Watches the folder for openings of the file of that name (as it is
  /// spelt on disk), letting `letThrough` of them go on before it holds one.
  OpeningHold(const std::filesystem::path& folder, const std::string& name, int letThrough = 0);
  /// The same for the openings of any file whose name `isTheFile` takes
  /// (a replacement file's, whose name the program makes up, say).
  OpeningHold(const std::filesystem::path& folder,
              std::function<bool(const std::string& name)> isTheFile, int letThrough = 0);
  /// Lets every held opening go on, and holds no more.
  ~OpeningHold();
  OpeningHold(const OpeningHold&) = delete;
  OpeningHold& operator=(const OpeningHold&) = delete;

  /// True when the file's openings are held; else why() says why not.
  bool ok() const { return notices_ >= 0; }
  const std::string& why() const { return why_; }

  /// Answers the folder's openings until one of the file is held (the
  /// first after those let through), and gives the process that opens it;
  /// false at the deadline.
  bool waitForOpening(pid_t* opener, std::chrono::steady_clock::time_point deadline);

  /// Lets the held openings go on, and holds no more; later calls do nothing.
  void release();

 private:
  /// Answers "go on" to the held opening whose descriptor is given.
  void allow(int opened);
  /// True when the opening's descriptor leads to the file of the name.
  bool opensTheFile(int opened) const;

  std::function<bool(const std::string& name)> isTheFile_;
  int letThrough_;  // openings of the file still to let go on
  int notices_ = -1;
  int held_ = -1;  // the descriptor of the opening waitForOpening holds
  std::string why_;
};

}  // namespace bbs::testing
