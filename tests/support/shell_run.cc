#include "tests/support/shell_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/file_events.h"
#include "tests/support/process_state.h"
#include "tests/support/shell_quote.h"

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

std::vector<Shell> availablePosixShells() {
  std::vector<Shell> available;
  std::string whyNot;
  for (const Shell& shell : posixShells()) {
    if (shellAvailable(shell, &whyNot)) available.push_back(shell);
  }
  return available;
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
                              const std::string& readyText, int signal, int timeoutSeconds,
                              const HeldRename* held) {
  ShellRun run;
  if (findOnPath(shell.command.front()).empty()) return run;
  ChildStart start = scriptStart(shell, directory, script, arguments);
  if (held != nullptr) start.settings = {held->pathSetting()};
  start.output = ChildStream::Pipe;
  ChildProcess child(start);
  if (!child.started()) return run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  // The child leads a process group of its own: the signal reaches the
  // shell and the command it runs, as Ctrl-C in a terminal does.
  if (child.waitForOutput(readyText, deadline) &&
      (held == nullptr || held->waitUntilHolding(deadline))) {
    ::kill(-child.processId(), signal);
  }
  if (!child.waitUntil(deadline)) child.kill();
  run.exitCode = child.exitCode();
  run.endSignal = child.endSignal();
  run.output = child.output();
  run.errors = child.errors();
  return run;
}

HeldRename::HeldRename(const std::string& heldName) {
  const fs::path gate = folder_.path() / "gate";
  EXPECT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  // Open at both ends here, so that the stand-in's opening never waits and
  // its read waits until the stand-in is ended.
  gate_ = ::open(gate.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_GE(gate_, 0) << "no named pipe to hold the rename on";
  const std::string realMove = findOnPath("mv");
  EXPECT_FALSE(realMove.empty()) << "no mv on the PATH";
  // It notes its process id, then reads the pipe that nobody writes.
  std::string standIn = "#!/bin/sh\nfor word do\n";
  standIn += "  if [ \"$word\" = " + shellQuoted(heldName) + " ]; then\n";
  standIn += "    echo $$ > " + shellQuoted((folder_.path() / "holding").string()) + "\n";
  standIn += "    read -r never < " + shellQuoted(gate.string()) + "\n";
  standIn += "  fi\ndone\n";
  standIn += "exec " + shellQuoted(realMove) + " \"$@\"\n";
  folder_.write("mv", standIn);
  fs::permissions(folder_.path() / "mv", fs::perms::owner_all);
}

HeldRename::~HeldRename() {
  if (gate_ >= 0) ::close(gate_);
}

bool HeldRename::waitUntilHolding(std::chrono::steady_clock::time_point deadline) const {
  const fs::path holding = folder_.path() / "holding";
  FolderWatch watch(folder_.path());
  if (!watch.waitUntil(
          [&] {
            const std::string bytes = fileBytes(holding);
            return !bytes.empty() && bytes.back() == '\n';
          },
          deadline)) {
    return false;
  }
  return waitUntilWaitingForMore(std::atoi(fileBytes(holding).c_str()), gate_);
}

std::string HeldRename::pathSetting() const {
  const char* path = std::getenv("PATH");
  return "PATH=" + folder_.path().string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
}

}  // namespace bbs::testing
