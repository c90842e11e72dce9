#include "tests/support/memory_use.h"

#include <filesystem>
#include <string>

#include "tests/support/child_process.h"

namespace bbs::testing {

ProgramResult runWithinMemory(const ScratchDirectory& directory, const std::string& program,
                              const std::string& keys, long bytes, int timeoutSeconds) {
  const auto complete = [bytes](ChildStart& start) {
    start.output = ChildStream::File;
    start.dataLimit = bytes;
  };
  return runProgramWith(directory.path(), program, keys, complete, timeoutSeconds);
}

PeakMemoryRun runMeasuringPeakMemory(const ScratchDirectory& directory, const std::string& program,
                                     const std::string& keys, int timeoutSeconds) {
  PeakMemoryRun measured;
  const char* const time = "/usr/bin/time";
  if (!std::filesystem::exists(time)) return measured;
  // The report goes to a folder of its own, so that the program's folder
  // holds only what the program made.
  const ScratchDirectory report;
  const std::filesystem::path reportFile = report.path() / "peak.txt";
  const auto complete = [&](ChildStart& start) {
    start.arguments.insert(start.arguments.begin(), {time, "-f", "%M", "-o", reportFile.string()});
    start.output = ChildStream::File;
  };
  measured.result = runProgramWith(directory.path(), program, keys, complete, timeoutSeconds);
  // The last line holds the peak in KiB; a line before it, if any, says
  // how the program ended.
  std::string text = fileBytes(reportFile);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t lineStart = text.find_last_of('\n');
  const std::string last = lineStart == std::string::npos ? text : text.substr(lineStart + 1);
  if (last.empty() || last.find_first_not_of("0123456789") != std::string::npos) return measured;
  measured.peakBytes = std::stol(last) * 1024;
  return measured;
}

}  // namespace bbs::testing
