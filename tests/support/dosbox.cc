#include "tests/support/dosbox.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

fs::path dosboxHome() { return fs::path(PROGRAM_DIR).parent_path() / "dosbox-home"; }

std::string findDosbox() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path == nullptr ? "/usr/bin:/bin" : path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const fs::path candidate = fs::path(folder) / "dosbox";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return std::string();
}

// The settings: no window, no sound, as fast as the machine allows.
fs::path configuration() {
  const fs::path file = dosboxHome() / "dosbox.conf";
  if (!fs::exists(file)) {
    fs::create_directories(dosboxHome());
    const fs::path partial = file.string() + "." + std::to_string(::getpid());
    std::ofstream(partial) << "[sdl]\noutput=surface\n[cpu]\ncycles=max\n"
                              "[mixer]\nnosound=true\n";
    fs::rename(partial, file);
  }
  return file;
}

}  // namespace

bool runUnderDosbox(const fs::path& directory, const std::string& batchName,
                    int timeoutSeconds) {
  const std::string dosbox = findDosbox();
  if (dosbox.empty()) return false;
  const std::string conf = configuration().string();
  const std::string home = dosboxHome().string();
  const std::vector<std::string> arguments = {
      dosbox, "-conf", conf, "-c", "mount c \"" + directory.string() + "\"", "-c", "c:",
      "-c", "call " + batchName, "-c", "exit"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, 0);
    ::dup2(nothing, 1);
    ::dup2(nothing, 2);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(dosbox.c_str(), argv.data());
    ::_exit(127);
  }
  if (child < 0) return false;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-child, SIGKILL);
      ::waitpid(child, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status);
}

bool dosboxAvailable(std::string* whyNot) {
  static const std::string reason = [] {
    if (findDosbox().empty()) return std::string("DOSBox is not installed (Debian package dosbox)");
    const fs::path probe = dosboxHome() / ("probe-" + std::to_string(::getpid()));
    fs::remove_all(probe);
    fs::create_directories(probe);
    std::ofstream(probe / "PROBE.BAT") << "ren PROBE.TXT DONE.TXT\r\n";
    std::ofstream(probe / "PROBE.TXT") << "x";
    const bool ended = runUnderDosbox(probe, "PROBE.BAT", 60);
    const bool renamed = fs::exists(probe / "DONE.TXT");
    fs::remove_all(probe);
    if (!ended) return std::string("DOSBox is installed but did not run to its end");
    if (!renamed) return std::string("DOSBox is installed but did not carry out a batch");
    return std::string();
  }();
  if (whyNot != nullptr) *whyNot = reason;
  return reason.empty();
}

}  // namespace bbs::testing
