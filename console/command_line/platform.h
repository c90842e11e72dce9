// What the command line does differently on each system: POSIX's in
// platform_posix.cc, Windows' in platform_win32.cc.
#pragma once

#include <string>
#include <vector>

#include "console/base/text.h"

namespace bbs {

/// The path of a file as the C library and a typed path take it: on
/// Windows the drive of "/C:/BBS/FILES.BBS" comes first, "C:/BBS/FILES.BBS",
/// and a share is "//server/share/..."; elsewhere the path itself.
std::string libraryPath(const Text& path);

/// " (in /srv/cd/disk12)": what follows a file named by a path relative to
/// the folder, so that a message read far from the run (under find
/// -execdir, in a log) says where the file is.  "" on Windows, where a
/// failure names the file as before.
std::string folderNote(const Text& folder);

/// Makes a write to a closed pipe fail, to be reported, instead of ending
/// the process without a word (POSIX); nothing on Windows.
void reportClosedPipes();

/// The arguments with the system's own way of asking for the usage text
/// ("/?" on Windows) given as --help; elsewhere as they are.
void takeSystemHelpOption(std::vector<std::string>& arguments);

}  // namespace bbs
