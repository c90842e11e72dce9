/*
 * Runs batch files with Wine's cmd as child processes. Both public functions go through runWine,
 * which sets the environment, gives the child no input and collects its output. wineCmdAvailable
 * makes a probing run that also sets up the prefix, so call it before runUnderWineCmd, whose
 * default timeout is shorter than the 300 seconds the probe allows.
 */
#include "tests/support/wine_cmd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "tests/support/child_process.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

// The prefix lies beside the program folder: a PROGRAM_DIR of /b/bin gives /b/wine-prefix.
fs::path prefixPath() { return fs::path(PROGRAM_DIR).parent_path() / "wine-prefix"; }

std::string findWine() { return findOnPath("wine"); }

// Runs wine with the arguments in the directory, its standard output and
// error together through a pipe.
WineRun runWine(const fs::path& directory, const std::vector<std::string>& arguments,
                int timeoutSeconds) {
  const std::string wine = findWine();
  WineRun result;
  // Without Wine the result keeps exit code -1 and empty output.
  if (wine.empty()) return result;
  ChildStart start;
  start.arguments = {wine};
  start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
  // No Mono or Gecko installers: cmd needs neither.
  start.settings = {"WINEPREFIX=" + prefixPath().string(), "WINEDEBUG=-all",
                    "WINEDLLOVERRIDES=mscoree,mshtml="};
  start.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  start.folder = directory;
  start.input = ChildStream::Nothing;
  start.output = ChildStream::Pipe;
  start.errors = ChildStream::LikeOutput;
  const ChildRun run = runChild(start, std::chrono::seconds(timeoutSeconds));
  result.exitCode = run.exitCode;
  result.output = run.output;
  return result;
}

}  // namespace

bool wineCmdAvailable(std::string* whyNot) {
  // The initializer runs once per process, so a failed probe is not repeated either; an empty
  // reason stands for success.
  static const std::string reason = [] {
    if (findWine().empty()) {
      return std::string("Wine is not installed (Debian packages wine and wine64)");
    }
    // Tests may run side by side; one of them sets the prefix up, the
    // others wait for it.
    fs::create_directories(prefixPath().parent_path());
    const std::string lockName = prefixPath().string() + ".lock";
    // O_CLOEXEC keeps the descriptor out of the Wine processes, which could otherwise outlive the
    // probe and go on holding the lock.
    const int lock = ::open(lockName.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    const WineRun probe =
        runWine(fs::temp_directory_path(), {"cmd", "/c", "echo", "bbs-wine-ready"}, 300);
    if (lock >= 0) ::close(lock);
    // The echoed word proves that cmd itself ran; the exit code is not consulted.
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
