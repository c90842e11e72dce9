// Test support: a batch carried out by DOSBox's DOS shell, headless, over a
// directory of the Unix disk mounted as drive C:
//   dosbox -conf CONF -c "mount c DIR" -c "c:" -c "call NAME.BAT" -c "exit"
// with SDL's dummy video and audio drivers, so that no display or sound
// device is needed.  DOSBox's own settings and the home it writes them to
// stay under the build directory.  Tests that need it skip themselves, with
// a message, when DOSBox is not installed or does not start.
#pragma once

#include <filesystem>
#include <string>

namespace bbs::testing {

/// True when DOSBox runs here and carries out a rename; otherwise false
/// with the reason.  The answer is kept.
bool dosboxAvailable(std::string* whyNot);

/// Carries out the batch file of the directory under DOSBox, waiting at
/// most timeoutSeconds; true when DOSBox ended by itself.
bool runUnderDosbox(const std::filesystem::path& directory, const std::string& batchName,
                    int timeoutSeconds = 60);

}  // namespace bbs::testing
