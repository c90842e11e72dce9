/*
 * Paths and arguments pass through unchanged; with SIGPIPE ignored, a write to a closed pipe
 * returns EPIPE.
 */
#include "console/command_line/platform.h"

#include <csignal>

namespace bbs {

std::string libraryPath(const Text& path) { return path; }

std::string folderNote(const Text& folder) { return " (in " + folder + ")"; }

void reportClosedPipes() { ::signal(SIGPIPE, SIG_IGN); }

void takeSystemHelpOption(std::vector<std::string>&) {}

}  // namespace bbs
