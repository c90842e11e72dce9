// The three ways a program ends: endProgram at its regular end, the failure
// report that every failed operation leads to (raiseFailure, failure.h), and
// the break typed at a prompt; and a fourth from outside, a stop signal
// (stop_signals.h).  Each unwinds to runProgram, the one place that reports,
// closes every channel so that what was written reaches the disk, and
// returns the exit code: 0 for the dialogue, whatever its end.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "console/base/ends.h"
#include "console/program/console.h"
#include "console/files/text_channel.h"

namespace bbs {

/// The dialogue's ends: a failure is reported on the console (the
/// message, the module and the call site's address), a break shows
/// "*Break*", each then waits for a key when someone is there to press
/// one, and every end gives exit code 0.
struct DialogueEnds {
  /// The 8-character name shown in the failure report ("CATFORM ").
  const char* moduleName;
};

/// The ends of a run from the command line: a failure, or a break, is one
/// line on the error stream instead of the report on the console,
///   catform: File not found: NONE.BBS
/// (the program's name, the message, and the file concerned when there is
/// one), and gives exit status 1; the regular end gives 0.
struct CommandLineEnds {
  /// The program's name in messages ("catform").
  const char* programName;
  /// Where the message goes (standard error).
  std::FILE* errors;
  /// Called before the message is written (the progress line wipes itself).
  std::function<void()> beforeMessage = {};
  /// What follows the file's name in the message, given that name: " (in
  /// /srv/cd/disk12)" for a file in a folder the user may not see, "" for
  /// none; without it nothing follows.
  std::function<std::string(const std::string&)> placeOf = {};
};

/// Runs the program's body and carries out whichever end it takes as the
/// dialogue does, on the console; returns the exit code, always 0.  The
/// channels are closed after every end.
int runProgram(const DialogueEnds& ends, Console& console, ChannelTable& channels,
               const std::function<void()>& body);

/// Runs the program's body and carries out whichever end it takes as the
/// command line does; returns the exit status: 0 after the regular end, 1
/// after a failure or a break.  The channels are closed after every end.
int runProgram(const CommandLineEnds& ends, ChannelTable& channels,
               const std::function<void()>& body);

/// True once an end of runProgram has waited for a key after its last
/// words (the failure report or "*Break*"), so that nothing asks for a
/// second key before the window closes.
bool endWaitedForKey();

}  // namespace bbs
