#include "tests/support/command_run.h"

#include <chrono>

#include "tests/support/child_process.h"
#include "tests/support/program_run.h"
#include "tests/support/sanitizer_report.h"

namespace bbs::testing {

namespace fs = std::filesystem;

CommandResult runCommandIn(const fs::path& directory, const std::string& program,
                           const std::vector<std::string>& arguments, const std::string& input,
                           int timeoutSeconds, StandardOutput outputKind, StandardInput inputKind) {
  // The three streams go through files of their own, so that neither side
  // can block the other and the directory holds only what the program
  // wrote.
  SanitizerReports reports(program);
  ChildStart start;
  start.arguments = {programPath(program)};
  start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
  // A pipe for standard input, or /dev/full for standard output: through
  // sh, which gives the program its streams so and then its exit status.
  if (outputKind == StandardOutput::FullDevice || inputKind == StandardInput::Pipe) {
    std::string script = "\"$0\" \"$@\"";
    if (inputKind == StandardInput::Pipe) script = "cat | " + script;
    if (outputKind == StandardOutput::FullDevice) script += " >/dev/full";
    start.arguments.insert(start.arguments.begin(), {"sh", "-c", script});
  }
  start.settings = reports.settings();
  start.folder = directory;
  start.input = ChildStream::Bytes;
  start.inputBytes = input;
  start.output =
      outputKind == StandardOutput::ClosedPipe ? ChildStream::ReaderGone : ChildStream::File;
  start.errors = ChildStream::File;
  const ChildRun run = runChild(start, std::chrono::seconds(timeoutSeconds));
  CommandResult result;
  result.exitCode = run.exitCode;
  result.output = run.output;
  result.errors = run.errors;
  reports.check();
  return result;
}

}  // namespace bbs::testing
