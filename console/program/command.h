// runCommand: the programs hand one command line to the system to delete a
// work file they have closed ("Del temp.$$$", "Del change.tmp").  This system
// has no DOS command interpreter, so a "Del NAME" command is carried out here,
// deleting the file that NAME names under the file-name rules; no command
// line ever reaches a shell.
#pragma once

#include "console/base/failure.h"
#include "console/base/text.h"
#include "console/program/console.h"
#include "console/files/file_system.h"

namespace bbs {

/// Carries out the command on the disk, names taken from the absolute
/// folder, and goes on whatever its outcome; fails with "Illegal function
/// call" for a command longer than 124 characters or one this system
/// cannot carry out.
void runCommand(const Text& command, FileSystem& files, const Text& folder, Console& console,
                const CallSite& site = CallSite::current());

}  // namespace bbs
