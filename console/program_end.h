// The three ways a program ends: endProgram at its regular end, the failure
// report that every failed operation leads to (raiseFailure, failure.h), and
// the break typed at a prompt; and a fourth from outside, a stop signal
// (stop_signals.h).  Each unwinds to runProgram, the one place that reports,
// closes every channel so that what was written reaches the disk, and
// returns exit code 0.
#pragma once

#include <functional>

#include "console/base/ends.h"
#include "console/console.h"
#include "console/files/text_channel.h"

namespace bbs {

/// Runs the program's body and carries out whichever end it takes; returns
/// the exit code (always 0).  moduleName is the 8-character name shown in
/// the failure report ("CATFORM ", "NAMEFIT ").
int runProgram(const char* moduleName, Console& console,
               ChannelTable& channels, const std::function<void()>& body);

}  // namespace bbs
