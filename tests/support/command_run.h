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

/// Runs the built program ("catform", "namefit") in the directory with the
/// arguments and the input; kills it after timeoutSeconds (exitCode -1).
CommandResult runCommandIn(const std::filesystem::path& directory, const std::string& program,
                           const std::vector<std::string>& arguments,
                           const std::string& input = "", int timeoutSeconds = 60);

}  // namespace bbs::testing
