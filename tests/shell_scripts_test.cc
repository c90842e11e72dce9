// The shell scripts of the tree as the shells and shellcheck read them: the
// rename script's sources in namefit/ (rename_script.sh, which includes
// rename_engine.sh and rename_undo.sh), written out whole as the build
// embeds them (cmake/embed_script.cmake), and the scripts of tools/,
// bench/ and .ci/.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "namefit/rename_script.h"
#include "tests/support/child_process.h"
#include "tests/support/program_run.h"
#include "tests/support/shell_run.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

/// The rename script's source files, all in namefit/.
const std::vector<std::string> kScriptSources = {"rename_script.sh", "rename_engine.sh",
                                                 "rename_undo.sh"};

/// Runs the program's arguments in the folder, both outputs kept, and
/// waits for its end.
ChildRun runTool(const std::vector<std::string>& arguments, const fs::path& folder = {}) {
  ChildStart start;
  start.arguments = arguments;
  start.folder = folder;
  start.output = ChildStream::File;
  start.errors = ChildStream::File;
  return runChild(start, std::chrono::minutes(2));
}

/// True when shellcheck is on the PATH; otherwise false with the reason.
bool shellcheckAvailable(std::string* whyNot) {
  if (!findOnPath("shellcheck").empty()) return true;
  *whyNot = "shellcheck is not installed (Debian package shellcheck)";
  return false;
}

/// Writes the script `name` of the folder out whole, each file it includes
/// in its place, to `written`, as the build does; fails the test when the
/// generator fails.
void expandScript(const fs::path& folder, const std::string& name, const fs::path& written) {
  const ChildRun run = runTool({CMAKE_PROGRAM, "-DSOURCE=" + (folder / name).string(),
                                "-DSCRIPT=" + written.string(), "-P",
                                (fs::path(SOURCE_DIR) / "cmake/embed_script.cmake").string()});
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
}

/// What shellcheck leaves switched off in each script written out whole,
/// and why.
std::vector<std::string> shellcheckExclusions(const std::string& source) {
  // Both call undo_rename through eval, its arguments being the variables
  // of the entry's number, and `interrupted` through trap: shellcheck 0.9
  // follows neither, so it takes them, and what only they call, for
  // unreachable (SC2317), as it does the "exit" that stands guard after
  // undo_journal in RNAME.UNDO.
  std::string excluded = "--exclude=SC2317";
  // RNAME.UNDO shares the engine's text with RNAME.SH, whose recase alone
  // uses `uppers` (SC2034: assigned, never used).
  if (source == "rename_undo.sh") excluded += ",SC2034";
  return {excluded};
}

/// Runs shellcheck on the script with the exclusions of its source.
ChildRun shellcheck(const fs::path& script, const std::string& source) {
  std::vector<std::string> arguments = {"shellcheck"};
  const auto excluded = shellcheckExclusions(source);
  arguments.insert(arguments.end(), excluded.begin(), excluded.end());
  arguments.push_back(script.string());
  return runTool(arguments);
}

/// The rename script as NAMEFIT writes it for a small listing: a plain
/// entry, one with a quote and one with code page 437 bytes.
std::string writtenRenameScript() {
  return namefit::renameScriptHead() + namefit::renameScriptLine("A~B.TXT", "A_B.TXT") +
         namefit::renameScriptLine("IT'S~", "IT_S_") +
         namefit::renameScriptLine("CAF\x82~.ZIP", "CAF\x82_.ZIP") + namefit::renameScriptTail();
}

TEST(ShellScripts, EveryShellParsesTheRenameScriptsAndFindsAPlantedSyntaxError) {
  const fs::path sources = fs::path(SOURCE_DIR) / "namefit";
  ScratchDirectory scratch;
  ASSERT_NO_FATAL_FAILURE(expandScript(sources, "rename_undo.sh", scratch.path() / "RNAME.UNDO"));
  scratch.write("Rname.sh", writtenRenameScript());
  scratch.write("broken.sh", namefit::renameScriptHead() + "if true; then\nfinish\n");
  struct Case {
    const char* name;
    fs::path script;
    bool parses;
  } cases[] = {
      {"the source rename_script.sh", sources / "rename_script.sh", true},
      {"the source rename_engine.sh", sources / "rename_engine.sh", true},
      {"the source rename_undo.sh", sources / "rename_undo.sh", true},
      {"RNAME.SH as written, with its entries", scratch.path() / "Rname.sh", true},
      {"RNAME.UNDO's head, written out whole", scratch.path() / "RNAME.UNDO", true},
      {"an if left open after the head", scratch.path() / "broken.sh", false},
  };
  for (const Shell& shell : posixShells()) {
    SCOPED_TRACE(shell.name);
    std::string whyNot;
    if (!shellAvailable(shell, &whyNot)) {
      ADD_FAILURE() << whyNot;
      continue;
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<std::string> arguments = shell.command;
      arguments.push_back("-n");
      arguments.push_back(c.script.string());
      const ChildRun run = runTool(arguments);
      if (c.parses) {
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
      } else {
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.errors, "");
      }
    }
  }
}

TEST(ShellScripts, ShellcheckFindsNothingInTheRenameScripts) {
  std::string whyNot;
  if (!shellcheckAvailable(&whyNot)) GTEST_SKIP() << whyNot;
  const fs::path sources = fs::path(SOURCE_DIR) / "namefit";
  ScratchDirectory scratch;
  ASSERT_NO_FATAL_FAILURE(expandScript(sources, "rename_script.sh", scratch.path() / "head.sh"));
  ASSERT_NO_FATAL_FAILURE(expandScript(sources, "rename_undo.sh", scratch.path() / "RNAME.UNDO"));
  // The build embeds exactly what the sources say.
  EXPECT_EQ(scratch.read("head.sh"), namefit::renameScriptHead());
  scratch.write("Rname.sh", writtenRenameScript());
  struct Case {
    const char* name;
    const char* file;
    const char* source;
  } cases[] = {
      {"RNAME.SH as written, with its entries", "Rname.sh", "rename_script.sh"},
      {"RNAME.UNDO's head", "RNAME.UNDO", "rename_undo.sh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildRun run = shellcheck(scratch.path() / c.file, c.source);
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, "");
  }
}

TEST(ShellScripts, ShellcheckFailsOnAnUnquotedNameInAMv) {
  std::string whyNot;
  if (!shellcheckAvailable(&whyNot)) GTEST_SKIP() << whyNot;
  struct Case {
    const char* name;
    const char* source;  // the file the fault is planted in
    const char* sound;
    const char* planted;
    std::vector<std::string> caughtIn;  // the scripts written out whole that show it
  } cases[] = {
      {"the undo's mv, in the part both scripts share",
       "rename_engine.sh",
       "mv -- \"$2\" \"$1\"",
       "mv -- \"$2\" $1",
       {"rename_script.sh", "rename_undo.sh"}},
      {"RNAME.SH's own mv",
       "rename_script.sh",
       "mv -- \"$from\" \"$to\"",
       "mv -- \"$from\" $to",
       {"rename_script.sh"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory copy;
    for (const std::string& source : kScriptSources) {
      copy.write(source, fileBytes(fs::path(SOURCE_DIR) / "namefit" / source));
    }
    std::string text = copy.read(c.source);
    const auto at = text.find(c.sound);
    ASSERT_NE(at, std::string::npos) << "no " << c.sound << " in " << c.source;
    ASSERT_EQ(text.find(c.sound, at + 1), std::string::npos) << c.sound << " twice";
    text.replace(at, std::string(c.sound).size(), c.planted);
    for (const std::string& script : c.caughtIn) {
      SCOPED_TRACE(script);
      // Sound before the fault, so that the fault alone fails it.
      ASSERT_NO_FATAL_FAILURE(expandScript(copy.path(), script, copy.path() / "whole.sh"));
      EXPECT_EQ(shellcheck(copy.path() / "whole.sh", script).exitCode, 0);
      copy.write(c.source, text);
      ASSERT_NO_FATAL_FAILURE(expandScript(copy.path(), script, copy.path() / "whole.sh"));
      const ChildRun run = shellcheck(copy.path() / "whole.sh", script);
      EXPECT_NE(run.exitCode, 0);
      EXPECT_NE(run.output.find("SC2086"), std::string::npos) << run.output;
      EXPECT_NE(run.output.find(c.planted), std::string::npos) << run.output;
      copy.write(c.source, fileBytes(fs::path(SOURCE_DIR) / "namefit" / c.source));
    }
  }
}

/// True when the file's first line runs it with sh or bash.
bool isShellScript(const fs::path& file) {
  const std::string text = fileBytes(file);
  const std::string first = text.substr(0, text.find('\n'));
  for (const char* shebang :
       {"#!/bin/sh", "#!/bin/bash", "#!/usr/bin/env bash", "#!/usr/bin/env sh"}) {
    if (first == shebang) return true;
  }
  return false;
}

TEST(ShellScripts, ShellcheckFindsNothingInTheToolsBenchmarksAndCi) {
  std::string whyNot;
  if (!shellcheckAvailable(&whyNot)) GTEST_SKIP() << whyNot;
  const fs::path source = SOURCE_DIR;
  std::vector<fs::path> scripts = {source / ".ci/run"};
  for (const char* folder : {"tools", "bench"}) {
    for (const auto& entry : fs::directory_iterator(source / folder)) {
      if (entry.is_regular_file() && isShellScript(entry.path())) scripts.push_back(entry.path());
    }
  }
  int checked = 0;
  for (const fs::path& script : scripts) {
    SCOPED_TRACE(fs::relative(script, source).string());
    // Run from the source folder, as the scripts are, so that a file one
    // of them sources is found where it lies.
    const ChildRun run = runTool({"shellcheck", "-x", script.string()}, source);
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    ++checked;
  }
  EXPECT_GT(checked, 8) << "the scripts were not found under " << source;
}

}  // namespace
}  // namespace bbs::testing
