#include "tests/support/shell_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/support/program_run.h"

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

namespace {

// The program's full path from the PATH; empty when it is not there.
std::string findProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const fs::path candidate = fs::path(folders.substr(start, end - start)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return std::string();
}

/// The words of `shell script arguments...`.
std::vector<std::string> commandWords(const Shell& shell, const std::string& script,
                                      const std::vector<std::string>& arguments) {
  std::vector<std::string> words = shell.command;
  words.push_back(script);
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

/// In the child: runs the program with the words in the directory, standard
/// input empty, standard output to the descriptor, standard error to the
/// file, every signal as a fresh process has it; never returns.
[[noreturn]] void execInDirectory(const std::string& program, std::vector<std::string> words,
                                  const fs::path& directory, int output,
                                  const fs::path& errorFile) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (::chdir(directory.c_str()) != 0) ::_exit(127);
  const int input = ::open("/dev/null", O_RDONLY);
  const int errors = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (input < 0 || output < 0 || errors < 0) ::_exit(127);
  ::dup2(input, 0);
  ::dup2(output, 1);
  ::dup2(errors, 2);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

/// The run's end from waitpid()'s status.
void noteEnd(int status, ShellRun* run) {
  if (WIFEXITED(status)) run->exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run->endSignal = WTERMSIG(status);
}

}  // namespace

bool shellAvailable(const Shell& shell, std::string* whyNot) {
  if (!findProgram(shell.command.front()).empty()) return true;
  *whyNot = shell.command.front() + " is not installed (Debian package " +
            shell.command.front() + ")";
  return false;
}

ShellRun runShellScript(const Shell& shell, const fs::path& directory,
                        const std::string& script,
                        const std::vector<std::string>& arguments, int timeoutSeconds) {
  ShellRun run;
  const std::string program = findProgram(shell.command.front());
  if (program.empty()) return run;
  // Output into files beside the directory, so that the script can never
  // block on a full pipe and nothing of the run lands in the directory.
  const fs::path outputFile = directory.string() + ".stdout";
  const fs::path errorFile = directory.string() + ".stderr";
  const pid_t child = ::fork();
  if (child == 0) {
    const int output = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    execInDirectory(program, commandWords(shell, script, arguments), directory, output,
                    errorFile);
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  bool exited = false;
  while (!(exited = ::waitpid(child, &status, WNOHANG) == child)) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (exited) noteEnd(status, &run);
  run.output = fileBytes(outputFile);
  run.errors = fileBytes(errorFile);
  fs::remove(outputFile);
  fs::remove(errorFile);
  return run;
}

ShellRun interruptShellScript(const Shell& shell, const fs::path& directory,
                              const std::string& script,
                              const std::vector<std::string>& arguments,
                              int linesBeforeSignal, int signal, int timeoutSeconds) {
  ShellRun run;
  const std::string program = findProgram(shell.command.front());
  if (program.empty()) return run;
  const fs::path errorFile = directory.string() + ".stderr";
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return run;
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    ::close(pipeEnds[0]);
    execInDirectory(program, commandWords(shell, script, arguments), directory, pipeEnds[1],
                    errorFile);
  }
  // Set here too, so that the group exists before the signal whichever
  // process runs first.
  ::setpgid(child, child);
  ::close(pipeEnds[1]);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int lines = 0;
  bool signalled = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{pipeEnds[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
      ::kill(-child, SIGKILL);
      break;
    }
    char bytes[4096];
    const ssize_t count = ::read(pipeEnds[0], bytes, sizeof bytes);
    if (count <= 0) break;
    run.output.append(bytes, static_cast<std::size_t>(count));
    for (ssize_t i = 0; i < count; ++i) lines += bytes[i] == '\n';
    if (!signalled && lines >= linesBeforeSignal) {
      ::kill(-child, signal);
      signalled = true;
    }
  }
  ::close(pipeEnds[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) == child) noteEnd(status, &run);
  run.errors = fileBytes(errorFile);
  fs::remove(errorFile);
  return run;
}

}  // namespace bbs::testing
