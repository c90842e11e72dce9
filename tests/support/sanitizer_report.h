// Test support for the sanitized build (BBS_SANITIZED): each program a test
// starts runs with the sanitizers set to stop at the first fault, leave with
// exit code 86 (the programs themselves leave with 0, or 1 when the
// terminal is too small) and write their report to a file of its own under
// the build folder's sanitizer-reports/.  After the run the test fails with
// the report's text, so a fault in a child program is never lost in a pipe
// or a tmux window.  In the normal build none of this does anything.
#pragma once

#include <string>
#include <vector>

namespace bbs::testing {

/// The exit code of a sanitized program whose sanitizer found a fault.
inline constexpr int kSanitizerExitCode = 86;

/// The report files of one program run.
class SanitizerReports {
 public:
  /// A fresh name for the reports of one run of the program.
  explicit SanitizerReports(const std::string& program);

  /// The settings ("NAME=value") that the program's environment needs on
  /// top of the test's own; none in the normal build.
  std::vector<std::string> settings() const;

  /// The settings as the start of a shell command ("env 'NAME=value' ... "),
  /// to go before the program's path; empty in the normal build.
  std::string shellPrefix() const;

  /// Fails the running test with the text of every report the run left;
  /// the files stay for a look afterwards.
  void check() const;

 private:
  std::string program_;
  std::string base_;  // the sanitizers add ".<pid>" to it
};

}  // namespace bbs::testing
