#include "console/program_main.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <memory>

#include "console/base/stop_signals.h"
#include "console/files/system_file_system.h"
#include "console/program_end.h"
#include "console/system_console.h"
#ifndef _WIN32
#include "console/terminal/terminal.h"
#endif

namespace bbs {

namespace {

/// Which of the standard descriptors 0, 1 and 2 were closed at the start.
bool closedAtStart[3] = {false, false, false};

}  // namespace

void reserveStandardDescriptors() {
#ifndef _WIN32
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1) continue;
    closedAtStart[descriptor] = true;
    // open() takes the lowest free number, which is this one.
    const int opened = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
    if (opened != -1 && opened != descriptor) ::close(opened);
  }
#endif
  // Windows files are handles of their own, which never take the place of
  // a standard one.
}

bool standardDescriptorWasClosed(int descriptor) {
  return descriptor >= 0 && descriptor <= 2 && closedAtStart[descriptor];
}

int StartedRun::runOnChannels(Console& console, FileSystem& files, const ChannelRules& rules,
                              const std::function<void(ChannelTable&)>& body,
                              const CommandLineEnds* commandLine) const {
  ChannelTable channels(files);
  if (rules.lineFeedEndsLine) channels.readLineFeedAsLineEnd();
  if (!rules.countedFile.empty()) channels.countReadsOf(rules.countedFile, rules.countRead);
  if (rules.warn) channels.warnWith(rules.warn);
  const auto runBody = [&] {
    // Before the body makes any file: names taken from a folder that is
    // gone would land in another one.
    if (files.currentDirectoryProblem() != 0) raiseFailure(FailureCode::PathNotFound);
    body(channels);
  };
  return runProgram(moduleName_, console, channels, runBody, commandLine);
}

int runStartedProgram(const char* moduleName, NameSource names,
                      const std::function<int(const StartedRun& run)>& mode) {
  reserveStandardDescriptors();
  watchStopSignals();
#ifdef _WIN32
  const bool utf8Names = names == NameSource::CommandLine;
#else
  const bool utf8Names = names == NameSource::TypedInDialogue && localeUsesUtf8();
#endif
  int exitCode = 1;
  {
    SystemFileSystem disk(utf8Names);
    exitCode = mode(StartedRun(moduleName, disk));
  }
  // Before a stop signal ends the process, which runs no destructors.
  passOnStopSignal();
  return exitCode;
}

int runMain(const char* moduleName, const std::function<void(Console&, ChannelTable&)>& body) {
  return runStartedProgram(moduleName, NameSource::TypedInDialogue, [&](const StartedRun& run) {
    std::unique_ptr<Console> console = openSystemConsole();
    if (!console) return 1;
    // the console puts the terminal back as it goes
    return run.runOnChannels(*console, run.disk(), {},
                             [&](ChannelTable& channels) { body(*console, channels); });
  });
}

}  // namespace bbs
