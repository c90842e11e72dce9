// The tools around the packages: what tools/install-deps tells a user who
// cannot install packages, and the texts of the Windows zip, which must
// name no file the zip does not hold.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/program_run.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

/// Writes an executable shell script of the given body into the folder.
void writeScript(const ScratchDirectory& folder, const std::string& name, const std::string& body) {
  folder.write(name, "#!/bin/sh\n" + body);
  ::chmod((folder.path() / name).c_str(), 0755);
}

/// The lines of the text, without their line feeds.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

TEST(InstallDeps, WithoutRootEveryMissingPackageIsOneLineToPaste) {
  if (findOnPath("bash").empty()) GTEST_SKIP() << "no bash to run tools/install-deps";
  // A user who is not root, and a package database that holds only the
  // packages named in FAKE_INSTALLED.
  ScratchDirectory fakes;
  writeScript(fakes, "id", "echo 1000\n");
  writeScript(fakes, "dpkg-query",
              "for package in $FAKE_INSTALLED; do\n"
              "  [ \"$package\" = \"$3\" ] && { printf 'install ok installed'; exit 0; }\n"
              "done\nexit 1\n");
  const char* path = std::getenv("PATH");
  const std::string tests =
      "cmake g++ make pkg-config libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux "
      "python3 time groff-base dash bash busybox posh";
  const std::string windows =
      "cmake make g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 "
      "googletest";
  struct Case {
    const char* name;
    const char* group;  // "" for make test's
    std::string installed;
    int exitCode;
    std::string command;  // the one line to paste
  } cases[] = {
      // clang-format off
      {"make: the build's packages", "build", "", 1,
       "sudo apt-get install cmake g++ make pkg-config libncurses-dev"},
      {"make: only those missing", "build", "make g++ cmake", 1,
       "sudo apt-get install pkg-config libncurses-dev"},
      {"make test: the build's and the tests' packages", "", "", 1,
       "sudo apt-get install " + tests},
      {"make test: the optional ones once nothing else is missing", "", tests, 0,
       "sudo apt-get install wine wine64 dosbox clang libclang-rt-14-dev"},
      {"make windows", "windows", "", 1, "sudo apt-get install " + windows},
      {"make windows: Wine, optional", "windows", windows, 0, "sudo apt-get install wine wine64"},
      {"make deb: each package once", "deb", "", 1,
       "sudo apt-get install cmake g++ make pkg-config libncurses-dev build-essential debhelper "
       "dpkg-dev lintian git"},
      {"make dist-windows", "windows-zip", "", 1, "sudo apt-get install " + windows + " zip"},
      {"make check-packages", "chroot", "", 1, "sudo apt-get install debootstrap git"},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildStart start;
    start.arguments = {"bash", (fs::path(SOURCE_DIR) / "tools/install-deps").string()};
    if (*c.group != '\0') start.arguments.push_back(c.group);
    start.settings = {"PATH=" + fakes.path().string() + ":" + (path ? path : "/usr/bin:/bin"),
                      "FAKE_INSTALLED=" + c.installed};
    start.output = ChildStream::Pipe;
    start.errors = ChildStream::LikeOutput;
    const ChildRun run = runChild(start, std::chrono::minutes(1));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    const std::vector<std::string> lines = linesOf(run.output);
    ASSERT_EQ(lines.size(), 2u) << "why, then the line to paste: " << run.output;
    EXPECT_NE(lines[0].find("only root can install them"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], c.command);
  }
}

}  // namespace
}  // namespace bbs::testing
