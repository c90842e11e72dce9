#include "tests/support/memory_use.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace bbs::testing {

long peakMemoryOf(const ScratchDirectory& directory, const std::string& program,
                  const std::string& keys, int timeoutSeconds) {
  const auto keyFile = directory.path().parent_path() /
                       (directory.path().filename().string() + ".memory-keys");
  {
    std::ofstream out(keyFile, std::ios::binary | std::ios::trunc);
    out << keys;
  }
  const std::string path = programPath(program);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.path().c_str()) != 0) ::_exit(127);
    ::dup2(::open(keyFile.c_str(), O_RDONLY), 0);
    ::dup2(::open("/dev/null", O_WRONLY), 1);
    ::execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = ::wait4(child, &status, WNOHANG, &usage);
    if (done == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::wait4(child, &status, 0, &usage);
      std::filesystem::remove(keyFile);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::filesystem::remove(keyFile);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss * 1024L;  // Linux reports kilobytes
}

}  // namespace bbs::testing
