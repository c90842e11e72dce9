#include "console/program/program_end.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <thread>

#include "console/files/file_names.h"
#include "console/program/standard_streams.h"

namespace bbs {
namespace {

/// Long enough for the operator to see the report before a key counts.
constexpr std::chrono::milliseconds kPauseBeforeKeyWait{250};

/// Set once an abnormal end has waited for its key.
bool keyWaitedFor = false;

/// Closes every channel as a failure end does (an output given nothing,
/// or not whole where only a whole one will do, keeps the earlier file); a
/// channel whose write-out fails is freed by the failure, so going on
/// closes the rest.
void closeAllIgnoringFailures(ChannelTable& channels) {
  for (;;) {
    try {
      channels.closeAllAtFailureEnd();
      return;
    } catch (const Failure&) {
    }
  }
}

/// The report line, from the start of the next row.
void writeReport(Console& console, const char* moduleName, const Failure& failure) {
  Text module = moduleName;
  module.resize(8, ' ');
  console.lineEnd();
  console.writeCharacters(Text(failureMessage(static_cast<int>(failure.code))) + " in " +
                          "module " + module + " at address " + failure.address);
  console.lineEnd();
}

/// What follows a report or "*Break*": the channels closed, then the key
/// wait when someone is there to press a key.
void finishAbnormalEnd(Console& console, ChannelTable& channels) {
  closeAllIgnoringFailures(channels);
  if (!console.isInteractive()) return;
  console.lineEnd();
  console.writeCharacters("Hit any key to return to system");
  console.flush();
  std::this_thread::sleep_for(kPauseBeforeKeyWait);
  try {
    console.waitForKey();
  } catch (const EndRequest&) {
    // A break typed as the key is the key: the program is ending already.
  }
  keyWaitedFor = true;
  console.lineEnd();
}

/// How the body ended: its failure, if one was raised, or a break.
struct BodyEnd {
  std::optional<Failure> failure;
  bool isBreak = false;
};

/// Runs the body and closes the channels after its regular end (or, for a
/// stop signal, as a failure end closes them); returns how it ended.
BodyEnd runBody(ChannelTable& channels, const std::function<void()>& body) {
  BodyEnd end;
  bool isStop = false;
  try {
    try {
      body();
    } catch (const EndRequest& request) {
      end.isBreak = request.isBreak;
      isStop = request.stopSignal != 0;
    }
    // A body that returns ends as endProgram does; a failure while closing
    // at the regular end still gets its report.
    if (isStop) {
      // Whoever stops the program wants it gone, not a report or a key
      // wait; what was written must still reach the disk.
      closeAllIgnoringFailures(channels);
    } else if (!end.isBreak) {
      channels.closeAllChannels();
      channels.outputs().commitHeldOutputs();
    }
  } catch (const Failure& raised) {
    end.failure = raised;
  } catch (const std::bad_alloc&) {
    end.failure = Failure{FailureCode::OutOfStringSpace, callSiteAddress(CallSite::current())};
  }
  return end;
}

}  // namespace

int runProgram(const DialogueEnds& ends, Console& console, ChannelTable& channels,
               const std::function<void()>& body) {
  const BodyEnd end = runBody(channels, body);
  if (end.failure) {
    try {
      writeReport(console, ends.moduleName, *end.failure);
    } catch (const Failure&) {
      // The channels must still be closed; the report is the only loss.
    }
    finishAbnormalEnd(console, channels);
  } else if (end.isBreak) {
    console.writeCharacters("*Break*");
    finishAbnormalEnd(console, channels);
  }
  console.flush();
  return 0;
}

int runProgram(const CommandLineEnds& ends, ChannelTable& channels,
               const std::function<void()>& body) {
  const BodyEnd end = runBody(channels, body);
  // No one waits at a screen: the channels closed, one line says why.
  if (!end.failure && !end.isBreak) return 0;
  closeAllIgnoringFailures(channels);
  if (ends.beforeMessage) ends.beforeMessage();
  std::string message = std::string(ends.programName) + ": ";
  if (end.failure && !end.failure->explanation.empty()) {
    message += end.failure->explanation;
  } else if (end.failure) {
    message += failureMessage(static_cast<int>(end.failure->code));
    if (!end.failure->file.empty()) {
      message += ": " + end.failure->file;
      if (ends.placeOf) message += ends.placeOf(end.failure->file);
    }
  } else {
    message += "*Break*";
  }
  // A file's name may hold a line feed: the message stays one line.
  writeStandardText(ends.errors, shownOnOneLine(message) + "\n");
  return 1;
}

bool endWaitedForKey() { return keyWaitedFor; }

}  // namespace bbs
