// Whole-program test support for the command line: a built program run in a
// directory with arguments, its standard input from bytes, and its standard
// output and standard error each captured (none of them a terminal).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bbs::testing {

/// What a run from the command line left behind.
struct CommandResult {
  int exitCode = -1;   // -1 when it did not exit normally
  std::string output;  // standard output
  std::string errors;  // standard error
};

/// Where the program's standard output goes.
enum class StandardOutput {
  Captured,    // a file, read back into CommandResult::output
  FullDevice,  // /dev/full: every write fails with "no space left"
  ClosedPipe,  // a pipe whose reading end is closed: every write fails
};

/// How standard input reaches the program.
enum class StandardInput {
  File,  // a file holding the input
  Pipe,  // a pipe, written with the input and closed
};

/// Runs the built program ("catform", "namefit") in the directory with the
/// arguments and the input; kills it after timeoutSeconds (exitCode -1).
CommandResult runCommandIn(const std::filesystem::path& directory, const std::string& program,
                           const std::vector<std::string>& arguments, const std::string& input = "",
                           int timeoutSeconds = 60,
                           StandardOutput output = StandardOutput::Captured,
                           StandardInput inputKind = StandardInput::File);

}  // namespace bbs::testing
