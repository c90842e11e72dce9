// The console of this process, as the programs' main() opens it: the
// terminal when standard output is one (its top-left 80x25 area, put back as
// it was on every end), otherwise a stream of the printed characters to
// standard output; keys from the terminal, or bytes from standard input.
#pragma once

#include <memory>

#include "console/console.h"

namespace bbs {

/// The process's console; null, after a one-line message on standard error,
/// when the terminal is smaller than 80 columns by 25 rows.
std::unique_ptr<Console> openSystemConsole();

}  // namespace bbs
