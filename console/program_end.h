// The three ways a program ends: endProgram at its regular end, the failure
// report that every failed operation leads to (raiseFailure, failure.h), and
// the break typed at a prompt; and a fourth from outside, a stop signal
// (stop_signals.h).  Each unwinds to runProgram, the one place that reports,
// closes every channel so that what was written reaches the disk, and
// returns exit code 0.
#pragma once

#include <functional>

#include "console/console.h"
#include "console/text_channel.h"

namespace bbs {

/// Thrown by endProgram, endOnBreak and at a stop point after a stop
/// signal; caught only by runProgram.
struct EndRequest {
  bool isBreak;
  /// The stop signal that ends the program; 0 for the program's own ends.
  int stopSignal = 0;
};

/// The regular end: all channels closed, nothing printed, exit code 0.
[[noreturn]] void endProgram();

/// The break typed at a prompt: "*Break*" at the cursor, then the end of a
/// failure report (channels closed, key wait when interactive).
[[noreturn]] void endOnBreak();

/// Runs the program's body and carries out whichever end it takes; returns
/// the exit code (always 0).  moduleName is the 8-character name shown in
/// the failure report ("CATFORM ", "NAMEFIT ").
int runProgram(const char* moduleName, Console& console,
               ChannelTable& channels, const std::function<void()>& body);

}  // namespace bbs
