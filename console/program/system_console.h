// The console of this process, as the programs' main() opens it: the
// terminal when standard output is one (its top-left 80x25 area, put back as
// it was on every end), otherwise a stream of the printed characters to
// standard output; keys from the terminal, or bytes from standard input.
#pragma once

#include <memory>

#include "console/program/console.h"

namespace bbs {

/// The process's console; null, after a message on standard error, when
/// the terminal is smaller than 80 columns by 24 rows.
std::unique_ptr<Console> openSystemConsole();

/// On Windows, when the process is its console's only one (started from
/// the desktop, its window opened for it and closed when it ends), writes
/// "Press any key to close this window" and waits for a key, so that its
/// last words can be read.  Does nothing when it was started from a
/// console, when a standard handle is not a console, after a stop, after
/// an end that has waited for its key already (a failure report, a break),
/// and on Unix.
void keepOwnWindowOpen();

}  // namespace bbs
