/*
 * Runs a built program as a child under a data limit; the sanitizer report collector is made
 * before the start, since the child is given its settings, and is checked only after the run.
 */
#include "tests/support/memory_use.h"

#include <chrono>

#include "tests/support/child_process.h"
#include "tests/support/sanitizer_report.h"

namespace bbs::testing {

ProgramResult runWithinMemory(const ScratchDirectory& directory, const std::string& program,
                              const std::string& keys, long bytes, int timeoutSeconds) {
  SanitizerReports reports(program);
  ChildStart start;
  start.arguments = {programPath(program)};
  start.settings = reports.settings();
  start.folder = directory.path();
  start.input = ChildStream::Bytes;
  start.inputBytes = keys;
  start.output = ChildStream::File;
  start.dataLimit = bytes;
  const ChildRun run = runChild(start, std::chrono::seconds(timeoutSeconds));
  // endSignal keeps its default 0 here, so exitCode alone tells how the run ended.
  ProgramResult result;
  result.exitCode = run.exitCode;
  result.output = run.output;
  reports.check();
  return result;
}

}  // namespace bbs::testing
