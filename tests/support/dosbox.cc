/*
 * Runs a batch by starting DOSBox as a child process, with settings and a home kept beside the
 * program directory. The availability check sends a small probe batch through the same runner and
 * keeps the outcome for the rest of the process.
 */
#include "tests/support/dosbox.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <vector>

#include "tests/support/child_process.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

fs::path dosboxHome() { return fs::path(PROGRAM_DIR).parent_path() / "dosbox-home"; }

std::string findDosbox() { return findOnPath("dosbox"); }

// The settings: no window, no sound, as fast as the machine allows.
fs::path configuration() {
  const fs::path file = dosboxHome() / "dosbox.conf";
  if (!fs::exists(file)) {
    fs::create_directories(dosboxHome());
    // The process id keeps test processes that start together from writing the same partial file.
    // The rename then puts the finished settings in place in one step, so none of them reads a
    // half-written file.
    const fs::path partial = file.string() + "." + std::to_string(::getpid());
    // The stream is a temporary, closed at the end of this statement and so before the rename.
    std::ofstream(partial) << "[sdl]\noutput=surface\n[cpu]\ncycles=max\n"
                              "[mixer]\nnosound=true\n";
    fs::rename(partial, file);
  }
  return file;
}

}  // namespace

bool runUnderDosbox(const fs::path& directory, const std::string& batchName, int timeoutSeconds) {
  const std::string dosbox = findDosbox();
  if (dosbox.empty()) return false;
  const std::string conf = configuration().string();
  const std::string home = dosboxHome().string();
  // clang-format off
  const std::vector<std::string> arguments = {
      dosbox, "-conf", conf,
      "-c", "mount c \"" + directory.string() + "\"",
      "-c", "c:",
      "-c", "call " + batchName,
      "-c", "exit"};
  // clang-format on
  ChildStart start;
  start.arguments = arguments;
  start.settings = {"HOME=" + home, "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  start.input = ChildStream::Nothing;
  start.output = ChildStream::Nothing;
  start.errors = ChildStream::Nothing;
  const ChildRun run = runChild(start, std::chrono::seconds(timeoutSeconds));
  // Any exit status counts as an end; a negative one marks a run that did not exit normally.
  return run.exitCode >= 0;
}

bool dosboxAvailable(std::string* whyNot) {
  // A static local, so the probe runs at the first call only; an empty reason means available.
  static const std::string reason = [] {
    if (findDosbox().empty()) return std::string("DOSBox is not installed (Debian package dosbox)");
    const fs::path probe = dosboxHome() / ("probe-" + std::to_string(::getpid()));
    fs::remove_all(probe);
    fs::create_directories(probe);
    std::ofstream(probe / "PROBE.BAT") << "ren PROBE.TXT DONE.TXT\r\n";
    std::ofstream(probe / "PROBE.TXT") << "x";
    const bool ended = runUnderDosbox(probe, "PROBE.BAT", 60);
    // Ending normally does not show that the batch did its work; the renamed file does.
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
