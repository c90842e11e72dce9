#include "console/program/program_main.h"

#include <array>
#include <memory>

#include "console/base/stop_signals.h"
#include "console/files/standard_descriptors.h"
#include "console/files/system_file_system.h"
#include "console/program/program_end.h"
#include "console/program/system_console.h"
#ifndef _WIN32
#include "console/terminal/terminal.h"
#endif

namespace bbs {

namespace {

/// Which of the standard descriptors 0, 1 and 2 were closed at the start.
bool closedAtStart[3] = {false, false, false};

}  // namespace

void reserveStandardDescriptors() {
  const std::array<bool, 3> closed = holdClosedStandardDescriptors();
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (closed[descriptor]) closedAtStart[descriptor] = true;
  }
}

bool standardDescriptorWasClosed(int descriptor) {
  return descriptor >= 0 && descriptor <= 2 && closedAtStart[descriptor];
}

ProgramStart::ProgramStart(NameSource names) {
  reserveStandardDescriptors();
  watchStopSignals();
#ifdef _WIN32
  const bool utf8Names = names == NameSource::CommandLine;
#else
  const bool utf8Names = names == NameSource::TypedInDialogue && localeUsesUtf8();
#endif
  disk_ = std::make_unique<SystemFileSystem>(utf8Names);
}

ProgramStart::~ProgramStart() {
  disk_.reset();
  // Before a stop signal ends the process, which runs no destructors.
  passOnStopSignal();
}

void ProgramStart::applyRules(ChannelTable& channels, const ChannelRules& rules) {
  if (rules.lineFeedEndsLine) channels.readLineFeedAsLineEnd();
  if (!rules.countedFile.empty()) channels.countReadsOf(rules.countedFile, rules.countRead);
  if (rules.warn) channels.outputs().warnWith(rules.warn);
}

void ProgramStart::checkedBody(ChannelTable& channels, const ChannelRules& rules,
                               const std::function<void(ChannelTable&)>& body) {
  // Before the body makes any file: names taken from a folder that is
  // gone would land in another one.  A folder given instead was checked
  // by whoever named it.
  if (rules.folder.empty() && disk_->currentDirectoryProblem() != 0) {
    raiseFailure(FailureCode::PathNotFound);
  }
  body(channels);
}

int ProgramStart::runOnChannels(const DialogueEnds& ends, Console& console,
                                const ChannelRules& rules,
                                const std::function<void(ChannelTable&)>& body) {
  // The outputs' rules outlive the table: the folders stay locked until
  // every channel is closed.
  RunOutputs outputs(*disk_, rules.folder);
  ChannelTable channels(*disk_, rules.folder, outputs);
  applyRules(channels, rules);
  return runProgram(ends, console, channels, [&] { checkedBody(channels, rules, body); });
}

int ProgramStart::runOnChannels(const CommandLineEnds& ends, const ChannelRules& rules,
                                const std::function<void(ChannelTable&)>& body) {
  RunOutputs outputs(*disk_, rules.folder);
  ChannelTable channels(*disk_, rules.folder, outputs);
  applyRules(channels, rules);
  return runProgram(ends, channels, [&] { checkedBody(channels, rules, body); });
}

int runMain(const char* moduleName, const std::function<void(Console&, ChannelTable&)>& body) {
  ProgramStart start(NameSource::TypedInDialogue);
  std::unique_ptr<Console> console = openSystemConsole();
  if (!console) return 1;
  // the console puts the terminal back as it goes, before the start-up
  return start.runOnChannels(DialogueEnds{moduleName}, *console, {},
                             [&](ChannelTable& channels) { body(*console, channels); });
}

}  // namespace bbs
