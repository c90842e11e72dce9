/*
 * Rewrites rooted drive and share paths into the forms Windows takes, and "/?" into --help; the
 * other hooks do nothing here.
 */
#include "console/command_line/platform.h"

#include <cctype>

#include "console/files/file_names.h"

namespace bbs {

std::string libraryPath(const Text& path) {
  if (path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) &&
      path[2] == ':') {
    return path.substr(1);
  }
  const Text share = "/" + Text(kShareRoot);
  // Keeps the slash after the share root: "/server/x" remains and becomes "//server/x".
  if (path.starts_with(share + "/")) return "/" + path.substr(share.size());
  return path;
}

std::string folderNote(const Text&) { return ""; }

void reportClosedPipes() {}

void takeSystemHelpOption(std::vector<std::string>& arguments) {
  for (std::string& argument : arguments) {
    if (argument == "/?") argument = "--help";
  }
}

}  // namespace bbs
