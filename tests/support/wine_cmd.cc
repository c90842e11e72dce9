#include "tests/support/wine_cmd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

fs::path prefixPath() { return fs::path(PROGRAM_DIR).parent_path() / "wine-prefix"; }

std::string findWine() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path == nullptr ? "/usr/bin:/bin" : path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const fs::path candidate = fs::path(folder) / "wine";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::string();
}

// Runs wine with the arguments in the directory, output to a pipe.
WineRun runWine(const fs::path& directory, const std::vector<std::string>& arguments,
                int timeoutSeconds) {
  const std::string wine = findWine();
  WineRun result;
  if (wine.empty()) return result;
  int output[2];
  if (::pipe(output) != 0) return result;
  const std::string prefix = prefixPath().string();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, 0);
    ::dup2(output[1], 1);
    ::dup2(output[1], 2);
    ::close(output[0]);
    ::close(output[1]);
    ::setenv("WINEPREFIX", prefix.c_str(), 1);
    ::setenv("WINEDEBUG", "-all", 1);
    // No Mono or Gecko installers: cmd needs neither.
    ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(wine.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(wine.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(output[1]);
  ::fcntl(output[0], F_SETFL, O_NONBLOCK);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  bool exited = false;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(output[0], buffer, sizeof buffer);
    if (got > 0) {
      result.output.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) {
      exited = ::waitpid(child, &status, 0) == child;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::close(output[0]);
  if (exited && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace

bool wineCmdAvailable(std::string* whyNot) {
  static const std::string reason = [] {
    if (findWine().empty()) {
      return std::string("Wine is not installed (Debian packages wine and wine64)");
    }
    // Tests may run side by side; one of them sets the prefix up, the
    // others wait for it.
    fs::create_directories(prefixPath().parent_path());
    const std::string lockName = prefixPath().string() + ".lock";
    const int lock = ::open(lockName.c_str(), O_CREAT | O_RDWR, 0644);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    const WineRun probe =
        runWine(fs::temp_directory_path(), {"cmd", "/c", "echo", "bbs-wine-ready"}, 300);
    if (lock >= 0) ::close(lock);
    if (probe.output.find("bbs-wine-ready") == std::string::npos) {
      return "Wine is installed but its cmd did not start: " + probe.output.substr(0, 200);
    }
    return std::string();
  }();
  if (whyNot != nullptr) *whyNot = reason;
  return reason.empty();
}

WineRun runUnderWineCmd(const fs::path& directory, const std::string& batchName,
                        bool delayedExpansion, int timeoutSeconds) {
  if (delayedExpansion) {
    return runWine(directory, {"cmd", "/v:on", "/c", batchName}, timeoutSeconds);
  }
  return runWine(directory, {"cmd", "/c", batchName}, timeoutSeconds);
}

}  // namespace bbs::testing
