#include "tests/support/command_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/program_run.h"
#include "tests/support/sanitizer_report.h"

namespace bbs::testing {

namespace fs = std::filesystem;

CommandResult runCommandIn(const fs::path& directory, const std::string& program,
                           const std::vector<std::string>& arguments, const std::string& input,
                           int timeoutSeconds, StandardOutput outputKind,
                           StandardInput inputKind) {
  // The three streams go through files beside the directory, so that
  // neither side can block the other and the directory holds only what the
  // program wrote.
  const fs::path base = directory.parent_path() / (directory.filename().string() + ".stream");
  const fs::path inputFile = base.string() + "-in";
  const fs::path outputFile = base.string() + "-out";
  const fs::path errorFile = base.string() + "-err";
  std::ofstream(inputFile, std::ios::binary) << input;
  std::ofstream(outputFile, std::ios::binary).flush();  // empty unless the program writes it
  const std::string path = programPath(program);
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  SanitizerReports reports(program);
  char* const* environment = reports.environment();
  // A closed pipe: its reading end is gone before the program starts, so
  // that its first write fails, whenever it comes.
  int closedPipe[2] = {-1, -1};
  if (outputKind == StandardOutput::ClosedPipe && ::pipe(closedPipe) == 0) {
    ::close(closedPipe[0]);
  }
  // The input through a pipe: the test writes it after the start, the
  // program reads until the pipe is closed.
  int inputPipe[2] = {-1, -1};
  if (inputKind == StandardInput::Pipe && ::pipe(inputPipe) != 0) inputPipe[0] = inputPipe[1] = -1;
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    int output = -1;
    switch (outputKind) {
      case StandardOutput::Captured:
        output = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        break;
      case StandardOutput::FullDevice:
        output = ::open("/dev/full", O_WRONLY);
        break;
      case StandardOutput::ClosedPipe:
        output = closedPipe[1];
        break;
    }
    if (inputPipe[1] != -1) ::close(inputPipe[1]);
    const int streams[] = {inputPipe[0] != -1 ? inputPipe[0] : ::open(inputFile.c_str(), O_RDONLY),
                           output,
                           ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
      ::dup2(streams[descriptor], descriptor);
      if (streams[descriptor] > 2) ::close(streams[descriptor]);
    }
    ::execve(path.c_str(), argv.data(), environment);
    ::_exit(127);
  }
  if (closedPipe[1] != -1) ::close(closedPipe[1]);
  if (inputPipe[0] != -1) {
    ::close(inputPipe[0]);
    // The program may stop reading early (a failure): a write it no longer
    // reads fails instead of stopping the test.
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    for (std::size_t put = 0; put < input.size();) {
      const ssize_t wrote = ::write(inputPipe[1], input.data() + put, input.size() - put);
      if (wrote <= 0) break;
      put += static_cast<std::size_t>(wrote);
    }
    ::close(inputPipe[1]);
    ::signal(SIGPIPE, previous);
  }
  CommandResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) != child) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.output = fileBytes(outputFile);
  result.errors = fileBytes(errorFile);
  for (const fs::path& file : {inputFile, outputFile, errorFile}) fs::remove(file);
  reports.check();
  return result;
}

}  // namespace bbs::testing
