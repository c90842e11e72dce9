#include "tests/support/memory_use.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/sanitizer_report.h"

namespace bbs::testing {

ProgramResult runWithinMemory(const ScratchDirectory& directory,
                              const std::string& program, const std::string& keys,
                              long bytes, int timeoutSeconds) {
  const auto keyFile = directory.path().parent_path() /
                       (directory.path().filename().string() + ".memory-keys");
  const auto outputFile = directory.path().parent_path() /
                          (directory.path().filename().string() + ".memory-output");
  {
    std::ofstream out(keyFile, std::ios::binary | std::ios::trunc);
    out << keys;
  }
  const std::string path = programPath(program);
  SanitizerReports reports(program);
  char* const* environment = reports.environment();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.path().c_str()) != 0) ::_exit(127);
    ::dup2(::open(keyFile.c_str(), O_RDONLY), 0);
    ::dup2(::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
    if (::setrlimit(RLIMIT_DATA, &limit) != 0) ::_exit(126);
    char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
    ::execve(path.c_str(), arguments, environment);
    ::_exit(127);
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  bool ended = false;
  for (;;) {
    if (::waitpid(child, &status, WNOHANG) == child) {
      ended = true;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::filesystem::remove(keyFile);
  ProgramResult result;
  if (ended && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  std::ifstream in(outputFile, std::ios::binary);
  result.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  in.close();
  std::filesystem::remove(outputFile);
  reports.check();
  return result;
}

}  // namespace bbs::testing
