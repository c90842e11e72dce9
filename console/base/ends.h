// The ends a program takes by throwing: its regular end, the break typed at
// a prompt, and a stop signal at a stop point.  Each unwinds to runProgram
// (console/program/program_end.h), the one place that carries an end out.
#pragma once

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

}  // namespace bbs
