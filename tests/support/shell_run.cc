#include "tests/support/shell_run.h"

#include <signal.h>

#include <chrono>

#include "tests/support/child_process.h"

namespace bbs::testing {

namespace fs = std::filesystem;

const std::vector<Shell>& posixShells() {
  // posh keeps to POSIX strictly, and macOS's /bin/sh is bash in its
  // POSIX mode: together they stand for the shells not at hand.
  static const std::vector<Shell> shells = {{"dash", {"dash"}},
                                            {"bash", {"bash"}},
                                            {"busybox sh", {"busybox", "sh"}},
                                            {"posh", {"posh"}},
                                            {"bash --posix", {"bash", "--posix"}}};
  return shells;
}

bool shellAvailable(const Shell& shell, std::string* whyNot) {
  if (!findOnPath(shell.command.front()).empty()) return true;
  *whyNot =
      shell.command.front() + " is not installed (Debian package " + shell.command.front() + ")";
  return false;
}

namespace {

/// The start of the shell on the script in the directory, with nothing on
/// its input and its errors into a file of their own.
ChildStart scriptStart(const Shell& shell, const fs::path& directory, const std::string& script,
                       const std::vector<std::string>& arguments) {
  ChildStart start;
  start.arguments = shell.command;
  start.arguments.push_back(script);
  start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
  start.folder = directory;
  start.input = ChildStream::Nothing;
  start.errors = ChildStream::File;
  return start;
}

}  // namespace

ShellRun runShellScript(const Shell& shell, const fs::path& directory, const std::string& script,
                        const std::vector<std::string>& arguments, int timeoutSeconds) {
  return runShellScriptWith(shell, directory, script, arguments, {}, timeoutSeconds);
}

ShellRun runShellScriptWith(const Shell& shell, const fs::path& directory,
                            const std::string& script, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& settings, int timeoutSeconds) {
  ShellRun run;
  if (findOnPath(shell.command.front()).empty()) return run;
  // Output into files of their own, so that the script can never block on
  // a full pipe and nothing of the run lands in the directory.
  ChildStart start = scriptStart(shell, directory, script, arguments);
  start.settings = settings;
  start.output = ChildStream::File;
  const ChildRun done = runChild(start, std::chrono::seconds(timeoutSeconds));
  run.exitCode = done.exitCode;
  run.endSignal = done.endSignal;
  run.output = done.output;
  run.errors = done.errors;
  return run;
}

ShellRun interruptShellScript(const Shell& shell, const fs::path& directory,
                              const std::string& script, const std::vector<std::string>& arguments,
                              const std::string& readyText, int signal, int timeoutSeconds) {
  ShellRun run;
  if (findOnPath(shell.command.front()).empty()) return run;
  ChildStart start = scriptStart(shell, directory, script, arguments);
  start.output = ChildStream::Pipe;
  ChildProcess child(start);
  if (!child.started()) return run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  // The child leads a process group of its own: the signal reaches the
  // shell and the command it runs, as Ctrl-C in a terminal does.
  if (child.waitForOutput(readyText, deadline)) ::kill(-child.processId(), signal);
  if (!child.waitUntil(deadline)) child.kill();
  run.exitCode = child.exitCode();
  run.endSignal = child.endSignal();
  run.output = child.output();
  run.errors = child.errors();
  return run;
}

}  // namespace bbs::testing
