// Test support: a batch carried out by a real Windows command interpreter,
// Wine's cmd, in a directory of the Unix disk (`wine cmd /c NAME.BAT`).
//
// Wine keeps its settings in a prefix under the build directory, so that its
// slow first start happens once per build; WINEDEBUG=-all keeps its own
// chatter out of the output, and no display is needed for cmd.  Tests that
// need it skip themselves, with a message, when Wine is not installed or
// does not start.
#pragma once

#include <filesystem>
#include <string>

namespace bbs::testing {

/// True when Wine's cmd runs here; otherwise false with the reason.  The
/// first call sets up the prefix and may take a minute; the answer is kept.
bool wineCmdAvailable(std::string* whyNot);

/// What a run of cmd left behind.
struct WineRun {
  int exitCode = -1;   // -1 when cmd did not end within the time allowed
  std::string output;  // standard output and error together
};

/// Carries out the batch file of the directory with `wine cmd /c NAME` in
/// that directory, waiting at most timeoutSeconds; with delayedExpansion,
/// as `cmd /v:on`, the way some Windows machines are set up.
WineRun runUnderWineCmd(const std::filesystem::path& directory, const std::string& batchName,
                        bool delayedExpansion = false, int timeoutSeconds = 120);

}  // namespace bbs::testing
