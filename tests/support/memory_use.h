// Test support: whether a built program can do its work within a bound on
// its memory.  The bound is set as the program's data limit (RLIMIT_DATA:
// its heap and every private writable mapping), so an allocation beyond it
// fails and the program cannot end normally.  Unlike a peak size read after
// the run, this does not count the pages of the test process that forked it.
#pragma once

#include <string>

#include "tests/support/program_run.h"

namespace bbs::testing {

/// Why a bound on a program's data cannot hold here, or null when it can:
/// AddressSanitizer reserves terabytes of shadow and many megabytes of
/// heap bookkeeping at start, so a sanitized program never starts within
/// a bound the tests set.  A test of the bound skips itself with the reason.
inline const char* whyMemoryBoundCannotHold() {
#ifdef BBS_SANITIZED
  return "the sanitized build's programs need far more memory than the bound "
         "allows (AddressSanitizer's shadow and bookkeeping)";
#else
  return nullptr;
#endif
}

/// Runs the program in the directory with the keys as its standard input
/// and its data limited to the bytes; what it wrote to standard output, and
/// exit code -1 when it did not end normally within timeoutSeconds.  The
/// programs end with code 0 even after a failure report ("Out of memory",
/// "Out of string space"), so the caller reads the output.
ProgramResult runWithinMemory(const ScratchDirectory& directory, const std::string& program,
                              const std::string& keys, long bytes, int timeoutSeconds = 120);

/// A program's run and the largest resident memory it took.
struct PeakMemoryRun {
  ProgramResult result;
  long peakBytes = -1;  // -1: not measured
};

/// Runs the program as runWithinMemory does, without a bound, through
/// /usr/bin/time, which reads the ended program's peak resident memory from
/// the kernel (the time program's child, so none of the test process's
/// pages are counted); peakBytes stays -1 when /usr/bin/time is missing or
/// reports nothing.
PeakMemoryRun runMeasuringPeakMemory(const ScratchDirectory& directory, const std::string& program,
                                     const std::string& keys, int timeoutSeconds = 300);

}  // namespace bbs::testing
