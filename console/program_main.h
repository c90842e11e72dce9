// What a program's main() does around its body, the same for every program
// of the system: make the process safe to run in whatever state it was
// started, open the console, run the body on the real file system to one of
// its ends, and leave as that end says.
#pragma once

#include <functional>

#include "console/console.h"
#include "console/files/text_channel.h"

namespace bbs {

/// Opens /dev/null on any of the standard descriptors 0, 1 and 2 that is
/// closed.  Otherwise the first file the program opens would take that
/// number, and the screen would be written into it (or keys read from it).
void reserveStandardDescriptors();

/// The whole process: the standard descriptors reserved, the stop signals
/// watched, the console opened (exit code 1, with nothing touched, when the
/// terminal is too small), the body run through runProgram with channels on
/// the real file system, and, when a stop signal ended it, that signal
/// passed on once the terminal is back.  Returns the exit code: 0 after
/// every end of the program itself.
int runMain(const char* moduleName,
            const std::function<void(Console&, ChannelTable&)>& body);

}  // namespace bbs
