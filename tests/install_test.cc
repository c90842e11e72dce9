// `make install` and `make uninstall` of the top-level Makefile, into a
// staging folder (DESTDIR), and the manual pages as groff renders them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/program_run.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

/// Runs the shell command; returns its exit status and, in `output`, what
/// it printed on both streams.
int shell(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, got);
  }
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool found(const char* tool) {
  std::string ignored;
  return shell(std::string("command -v ") + tool, ignored) == 0;
}

/// `make TARGET` in the source folder over this build, with a make of its
/// own: the settings of a make that runs the tests are left out.
std::string makeCommand(const std::string& arguments) {
  const std::string build = fs::path(PROGRAM_DIR).parent_path().string();
  return "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C '" + std::string(SOURCE_DIR) +
         "' BUILD='" + build + "' " + arguments;
}

TEST(Install, PutsTheProgramsAndTheirPagesUnderThePrefixAndTakesThemAway) {
  if (!found("make")) GTEST_SKIP() << "no make";
  ScratchDirectory stage;
  const std::string destdir = "DESTDIR='" + stage.path().string() + "'";
  struct Case {
    const char* prefixSetting;  // "" for the default
    const char* prefix;
  } cases[] = {{"", "usr/local"}, {"PREFIX=/opt/bbs", "opt/bbs"}};
  const char* installed[] = {"bin/catform", "bin/namefit", "share/man/man1/catform.1",
                             "share/man/man1/namefit.1"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    std::string output;
    ASSERT_EQ(shell(makeCommand("install " + destdir + " " + c.prefixSetting), output), 0)
        << output;
    const fs::path root = stage.path() / c.prefix;
    for (const char* file : installed) {
      EXPECT_TRUE(fs::is_regular_file(root / file)) << file;
    }
    EXPECT_EQ(fileBytes(root / "share/man/man1/catform.1"),
              fileBytes(fs::path(SOURCE_DIR) / "man/catform.1"));
    struct stat status {};
    ASSERT_EQ(::stat((root / "bin/namefit").c_str(), &status), 0);
    EXPECT_TRUE(status.st_mode & S_IXOTH) << "everyone may run it";
    ASSERT_EQ(shell("'" + (root / "bin/catform").string() + "' --version", output), 0);
    EXPECT_EQ(output, "catform 1.01\n");

    ASSERT_EQ(shell(makeCommand("uninstall " + destdir + " " + c.prefixSetting), output), 0)
        << output;
    for (const char* file : installed) {
      EXPECT_FALSE(fs::exists(root / file)) << file;
    }
  }
}

TEST(ManualPages, RenderWithoutWarningsAndHoldEverySection) {
  if (!found("groff")) GTEST_SKIP() << "no groff (Debian package groff-base)";
  const char* sections[] = {".SH NAME",   ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH OPTIONS",
                            ".SH FILES",  ".SH EXIT STATUS", ".SH EXAMPLES", ".SH SEE ALSO",
                            "\\-execdir"};
  for (const char* page : {"catform.1", "namefit.1"}) {
    SCOPED_TRACE(page);
    const fs::path path = fs::path(SOURCE_DIR) / "man" / page;
    std::string output;
    EXPECT_EQ(shell("groff -man -ww -z '" + path.string() + "'", output), 0);
    EXPECT_EQ(output, "") << "groff's warnings";
    const std::string text = fileBytes(path);
    for (const char* section : sections) {
      EXPECT_NE(text.find(section), std::string::npos) << section;
    }
  }
}

}  // namespace
}  // namespace bbs::testing
