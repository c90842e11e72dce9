#include "tests/support/shell_run.h"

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
  *whyNot = shell.command.front() + " is not installed (Debian package " +
            shell.command.front() + ")";
  return false;
}

ShellRun runShellScript(const Shell& shell, const fs::path& directory,
                        const std::string& script,
                        const std::vector<std::string>& arguments, int timeoutSeconds) {
  ShellRun run;
  if (findOnPath(shell.command.front()).empty()) return run;
  // Output into files of their own, so that the script can never block on
  // a full pipe and nothing of the run lands in the directory.
  ChildStart start;
  start.arguments = shell.command;
  start.arguments.push_back(script);
  start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
  start.folder = directory;
  start.input = ChildStream::Nothing;
  start.output = ChildStream::File;
  start.errors = ChildStream::File;
  const ChildRun done = runChild(start, std::chrono::seconds(timeoutSeconds));
  run.exitCode = done.exitCode;
  run.output = done.output;
  run.errors = done.errors;
  return run;
}

}  // namespace bbs::testing
