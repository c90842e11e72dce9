// Test support: a shell script run by a named POSIX shell in a directory,
// with its standard output and standard error kept apart.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bbs::testing {

/// A shell the rename script must run under.
struct Shell {
  const char* name;                   // for SCOPED_TRACE
  std::vector<std::string> command;   // the program and its first arguments
};

/// dash, bash, busybox's sh, posh and bash in its POSIX mode.
const std::vector<Shell>& posixShells();

/// True when the shell's program is on the PATH; otherwise false with the
/// reason.
bool shellAvailable(const Shell& shell, std::string* whyNot);

/// What a run of a script left behind.
struct ShellRun {
  int exitCode = -1;   // -1 when it did not exit within the time allowed
  std::string output;  // standard output
  std::string errors;  // standard error
};

/// Runs `shell script arguments...` in the directory, standard input empty,
/// waiting at most timeoutSeconds.
ShellRun runShellScript(const Shell& shell, const std::filesystem::path& directory,
                        const std::string& script,
                        const std::vector<std::string>& arguments = {},
                        int timeoutSeconds = 60);

}  // namespace bbs::testing
