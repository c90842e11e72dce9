// Test support: a terminal's output held, as an operator holds it with
// Ctrl-S on a terminal that obeys it.  A program's next write to a held
// terminal waits until the output goes on again; a program that draws its
// screen at a bounded pace so waits at its next frame, and a test can act
// at a known point of a run that nothing else holds, however fast the
// machine.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>

namespace bbs::testing {

class TerminalHold {
 public:
  /// A hold of the terminal (a pseudo-terminal's device, by its path), not
  /// yet holding.
  explicit TerminalHold(const std::filesystem::path& terminal);
  /// Lets the output go on, if held.
  ~TerminalHold();
  TerminalHold(const TerminalHold&) = delete;
  TerminalHold& operator=(const TerminalHold&) = delete;

  /// Holds the terminal's output: every write to it waits from now on.  A
  /// terminal that cannot be opened fails the test.
  void hold();
  /// Lets the output go on: the writes that wait are carried out.  The
  /// terminal is kept open only while held, so that its other side sees
  /// the terminal's end once the program has gone.
  void release();
  /// Lets the process's waiting write through and holds the output again
  /// once the process has gone on from it, so that it goes on to its next
  /// write to the terminal and waits there; false when it was not waiting
  /// in a write, or did not go on within ten seconds.
  bool letOneWriteThrough(pid_t process);
  /// Lets the process on write by write, as letOneWriteThrough does, until
  /// `holds` is true while it waits in a write to the held terminal; false
  /// when it stops writing to it (ten seconds without a write) or at the
  /// deadline.
  bool letOnUntil(pid_t process, const std::function<bool()>& holds,
                  std::chrono::steady_clock::time_point deadline);

 private:
  std::filesystem::path path_;
  int terminal_ = -1;  // open while held
};

}  // namespace bbs::testing
