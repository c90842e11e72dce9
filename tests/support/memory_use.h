// Test support: how much memory a built program held at its peak, for the
// tests that bound NAMEFIT's memory by the size of its listing.
#pragma once

#include <string>

#include "tests/support/program_run.h"

namespace bbs::testing {

/// Runs the program in the directory with the keys as its standard input
/// (its output thrown away) and returns its peak resident memory in bytes,
/// or -1 when it did not end normally within timeoutSeconds.
long peakMemoryOf(const ScratchDirectory& directory, const std::string& program,
                  const std::string& keys, int timeoutSeconds = 120);

}  // namespace bbs::testing
