// What a program's main() does around its body, the same for every program
// of the system: make the process safe to run in whatever state it was
// started, open the console, run the body on the real file system to one of
// its ends, and leave as that end says.
#pragma once

#include <functional>

#include "console/console.h"
#include "console/files/file_system.h"
#include "console/files/text_channel.h"

namespace bbs {

/// Opens /dev/null on any of the standard descriptors 0, 1 and 2 that is
/// closed.  Otherwise the first file the program opens would take that
/// number, and the screen would be written into it (or keys read from it).
void reserveStandardDescriptors();

/// Where the names the program opens come from, which decides how the disk
/// spells them.  A name typed in the dialogue is code page 437, written to
/// disk in UTF-8 where the locale is UTF-8 (on Windows, as DOS would). A
/// command-line argument is already the system's own spelling: the
/// locale's bytes on Unix, passed through untouched, and UTF-8 made from
/// the wide arguments on Windows.
enum class NameSource { TypedInDialogue, CommandLine };

/// The start-up every program shares, in both modes: the standard
/// descriptors reserved, the stop signals watched, the disk made for names
/// from `names`, `body` run on it, and, when a stop signal ended the run,
/// that signal passed on once `body` has returned (and so put everything
/// back).  Returns what `body` returns.
int runStartedProgram(NameSource names, const std::function<int(FileSystem& disk)>& body);

/// The whole process: the standard descriptors reserved, the stop signals
/// watched, the console opened (exit code 1, with nothing touched, when the
/// terminal is too small), the body run through runProgram with channels on
/// the real file system, and, when a stop signal ended it, that signal
/// passed on once the terminal is back.  Returns the exit code: 0 after
/// every end of the program itself.
int runMain(const char* moduleName,
            const std::function<void(Console&, ChannelTable&)>& body);

}  // namespace bbs
