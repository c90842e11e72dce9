// Test support: a shell script run by a named POSIX shell in a directory,
// with its standard output and standard error kept apart; and a stand-in
// for mv that holds one rename of a script until a signal ends it.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"

namespace bbs::testing {

/// A shell the rename script must run under.
struct Shell {
  const char* name;                  // for SCOPED_TRACE
  std::vector<std::string> command;  // the program and its first arguments
};

/// dash, bash, busybox's sh, posh and bash in its POSIX mode.
const std::vector<Shell>& posixShells();

/// True when the shell's program is on the PATH; otherwise false with the
/// reason.
bool shellAvailable(const Shell& shell, std::string* whyNot);

/// The shells of posixShells() whose programs are on the PATH, for tests
/// that pass over a missing one (the test that runs under every shell
/// fails for it, with the reason).
std::vector<Shell> availablePosixShells();

/// What a run of a script left behind.
struct ShellRun {
  int exitCode = -1;   // -1 when it did not exit within the time allowed, or a signal ended it
  int endSignal = 0;   // the signal that ended it, 0 when it exited
  std::string output;  // standard output
  std::string errors;  // standard error
};

/// Runs `shell script arguments...` in the directory, standard input empty,
/// waiting at most timeoutSeconds.
ShellRun runShellScript(const Shell& shell, const std::filesystem::path& directory,
                        const std::string& script, const std::vector<std::string>& arguments = {},
                        int timeoutSeconds = 60);

/// runShellScript with settings ("NAME=value") laid over the environment,
/// such as a PATH that puts a stand-in for a command first.
ShellRun runShellScriptWith(const Shell& shell, const std::filesystem::path& directory,
                            const std::string& script, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& settings, int timeoutSeconds = 60);

class HeldRename;

/// Runs the script as runShellScript does, with its standard output on a
/// pipe, and sends the signal to its whole process group, as a terminal
/// does for Ctrl-C, as soon as the output holds the ready text and, given
/// a held rename on the script's PATH, that rename is being held; then
/// waits for its end.  The signal is not sent when the script ends before.
ShellRun interruptShellScript(const Shell& shell, const std::filesystem::path& directory,
                              const std::string& script, const std::vector<std::string>& arguments,
                              const std::string& readyText, int signal, int timeoutSeconds = 60,
                              const HeldRename* held = nullptr);

/// A folder holding a stand-in for mv that waits, for as long as it lives,
/// before it moves the named file, and moves every other file with the
/// system's mv at once.  First on a script's PATH, it holds the script in
/// the middle of its renames until a signal ends the wait, however fast
/// the machine.
class HeldRename {
 public:
  /// Makes the stand-in; the rename of a file of the name is held.
  explicit HeldRename(const std::string& heldName);
  ~HeldRename();
  HeldRename(const HeldRename&) = delete;
  HeldRename& operator=(const HeldRename&) = delete;

  /// The stand-in's folder, to be put first on the PATH.
  const std::filesystem::path& folder() const { return folder_.path(); }
  /// The setting "PATH=..." of the test's PATH with the stand-in first.
  std::string pathSetting() const;
  /// Waits until the stand-in has stopped to wait on the held rename (a
  /// shell that notes a signal only after its command then still sees it
  /// end); false after the deadline.
  bool waitUntilHolding(std::chrono::steady_clock::time_point deadline) const;

 private:
  ScratchDirectory folder_;
  int gate_ = -1;  // the named pipe the held rename waits on, never written
};

}  // namespace bbs::testing
