// Test support: a shell script run by a named POSIX shell in a directory,
// with its standard output and standard error kept apart.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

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

/// Runs the script as runShellScript does, but with its standard output
/// on a pipe, and sends the signal to its whole process group, as a
/// terminal does for Ctrl-C, as soon as the output holds the ready text;
/// then waits for its end.  The signal is not sent when the script ends
/// before.
ShellRun interruptShellScript(const Shell& shell, const std::filesystem::path& directory,
                              const std::string& script, const std::vector<std::string>& arguments,
                              const std::string& readyText, int signal, int timeoutSeconds = 60);

}  // namespace bbs::testing
