// The rooms of the code include one way: each room's sources include only
// the rooms below it, and no program or room includes the test support.
// The libraries' links catch a wrong include only where it calls into the
// room above; this reads every include.  Every file access goes through the
// disk's room, console/files: no other source opens a file by its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

/// The room of a path relative to the source folder: "console/base/text.h"
/// is in "base", "console/program/console.h" in "console", "namefit/x.h" in
/// "namefit", "tests/support/y.h" in "tests".
std::string roomOf(const std::string& path) {
  const auto slash = path.find('/');
  const std::string top = path.substr(0, slash);
  if (top != "console") return top;
  const auto second = path.find('/', slash + 1);
  return second == std::string::npos ? "console" : path.substr(slash + 1, second - slash - 1);
}

/// The sources of the programs and their rooms, tests left out: each
/// one's path relative to the source folder, in the order they are found.
std::vector<std::string> programSources() {
  const fs::path source = SOURCE_DIR;
  std::vector<std::string> paths;
  for (const char* top : {"console", "catform", "namefit"}) {
    for (const auto& entry : fs::recursive_directory_iterator(source / top)) {
      const std::string name = entry.path().filename().string();
      const bool code = name.ends_with(".h") || name.ends_with(".cc");
      if (!entry.is_regular_file() || !code || name.ends_with("_test.cc")) continue;
      paths.push_back(fs::relative(entry.path(), source).generic_string());
    }
  }
  return paths;
}

TEST(Layout, EveryRoomIncludesOnlyTheRoomsBelowIt) {
  // No file lies loose in console/ ("console"): each is in a room of it.
  const std::set<std::string> platform = {"base",     "screen",  "files",
                                          "terminal", "windows", "program"};
  // The rooms a program's sources may include: the platform's, the
  // command line's and its own.
  const auto platformAnd = [&](const char* room) {
    auto rooms = platform;
    rooms.insert("command_line");
    rooms.insert(room);
    return rooms;
  };
  const std::map<std::string, std::set<std::string>> allowed = {
      {"base", {"base"}},
      {"screen", {"base", "screen"}},
      {"files", {"base", "files"}},
      {"terminal", {"base", "screen", "terminal"}},
      {"windows", {"base", "screen", "terminal", "windows"}},
      {"program", platform},
      // The command line stands on the wiring, which knows nothing of it.
      {"command_line", platformAnd("command_line")},
      {"catform", platformAnd("catform")},
      {"namefit", platformAnd("namefit")},
  };
  const std::regex include("^\\s*#\\s*include\\s+\"([^\"]+)\"");
  int checked = 0;
  for (const std::string& path : programSources()) {
    const std::string room = roomOf(path);
    ASSERT_TRUE(allowed.count(room)) << path << " is in no known room";
    std::ifstream in(fs::path(SOURCE_DIR) / path);
    std::string line;
    while (std::getline(in, line)) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      ++checked;
      EXPECT_TRUE(allowed.at(room).count(roomOf(match[1].str())))
          << path << " (room " << room << ") includes " << match[1].str();
    }
  }
  EXPECT_GT(checked, 100) << "the sources were not found under " << SOURCE_DIR;
}

TEST(Layout, OnlyTheDisksRoomOpensFiles) {
  // The system's ways of reaching a file by its name, POSIX and Win32; a
  // method of another class that happens to be called open
  // (TerminalSession::open) is none.
  const std::regex access(
      "fopen\\s*\\(|std::filesystem|mkstemp|openat\\s*\\(|(^|[^A-Za-z0-9_:])::open\\s*\\(|"
      "(=|\\(|return)\\s*open\\s*\\(|"
      "\\b(CreateFile[AW]?|DeleteFile[AW]?|MoveFileEx[AW]?|GetFileAttributes[AW]?|"
      "FindFirstFile[AW]?)\\s*\\(");
  int read = 0;
  for (const std::string& path : programSources()) {
    if (roomOf(path) == "files") continue;
    ++read;
    std::ifstream in(fs::path(SOURCE_DIR) / path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      // What a comment says of a call is no call.
      const std::string beforeComment = line.substr(0, line.find("//"));
      EXPECT_FALSE(std::regex_search(beforeComment, access))
          << path << ":" << number << " reaches a file around the disk: " << line;
    }
  }
  EXPECT_GT(read, 50) << "the sources were not found under " << SOURCE_DIR;
}

}  // namespace
}  // namespace bbs::testing
