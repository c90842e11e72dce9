// Test support: whether a built program can do its work within a bound on
// its memory.  The bound is set as the program's data limit (RLIMIT_DATA:
// its heap and every private writable mapping), so an allocation beyond it
// fails and the program cannot end normally.  Unlike a peak size read after
// the run, this does not count the pages of the test process that forked it.
#pragma once

#include <string>

#include "tests/support/program_run.h"

namespace bbs::testing {

/// Runs the program in the directory with the keys as its standard input
/// and its data limited to the bytes; what it wrote to standard output, and
/// exit code -1 when it did not end normally within timeoutSeconds.  The
/// programs end with code 0 even after a failure report ("Out of memory",
/// "Out of string space"), so the caller reads the output.
ProgramResult runWithinMemory(const ScratchDirectory& directory,
                              const std::string& program, const std::string& keys,
                              long bytes, int timeoutSeconds = 120);

}  // namespace bbs::testing
