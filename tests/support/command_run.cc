#include "tests/support/command_run.h"

#include <chrono>

#include "tests/support/child_process.h"
#include "tests/support/program_run.h"
#include "tests/support/sanitizer_report.h"

namespace bbs::testing {

namespace fs = std::filesystem;

CommandResult runCommandIn(const fs::path& directory, const std::string& program,
                           const std::vector<std::string>& arguments, const std::string& input,
                           int timeoutSeconds) {
  // The three streams go through files of their own, so that neither side
  // can block the other and the directory holds only what the program
  // wrote.
  SanitizerReports reports(program);
  ChildStart start;
  start.arguments = {programPath(program)};
  start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
  start.settings = reports.settings();
  start.folder = directory;
  start.input = ChildStream::Bytes;
  start.inputBytes = input;
  start.output = ChildStream::File;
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
