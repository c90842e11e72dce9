// NAMEFIT's RNAME.SH carried out over a directory of files bearing the old
// names, under dash, bash, busybox sh, posh and bash --posix: first a dry
// run, then the renames, then again, then the undo twice.  The dry run must
// change nothing and print what the run then does; the run must leave
// exactly the files expected, every content kept; a second run must rename
// nothing; the undo must give back every old name and content.  A canary
// file stands beside the names that a misread line would turn into
// commands.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/shell_run.h"

namespace bbs::testing {
namespace {

using Files = std::map<std::string, std::string>;

std::string linesOf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  return bytes;
}

/// The lines of a text that ends each with "\n".
std::vector<std::string> linesIn(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// RNAME.SH as NAMEFIT writes it for the listing.
std::string scriptFor(const std::vector<std::string>& listing) {
  ScratchDirectory directory;
  directory.write("LIST.DIR", linesOf(listing));
  const ProgramResult result = runProgramIn(directory, "namefit", "LIST.DIR\r");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  return directory.read("RNAME.SH");
}

/// The files of the directory, the script left aside.
Files filesBesideScript(const ScratchDirectory& directory) {
  Files files = directory.files();
  files.erase("RNAME.SH");
  return files;
}

const std::string kCanary = "K";
const std::string kCafeUtf8 = "CAF\xc3\xa9";  // CAF and e acute in UTF-8

/// One listing, the files on disk before the script runs, what must be
/// there after it, the exit status of its first run, and what the undo
/// leaves where that is not what was there before.
struct Scenario {
  const char* name;
  std::vector<std::string> listing;
  Files before;
  Files after;
  int status = 0;
  Files afterUndo = {};
};

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> all = {
      {"plain renames",
       {"ABC~D.ZIP 1024 Text", "README.TXT 12 nothing to fold", "X~Y.ZIP 7 x",
        "!>extended ~ text", "my(1).zip 5 m"},
       {{"ABC~D.ZIP", "1"}, {"README.TXT", "2"}, {"X~Y.ZIP", "3"}, {"my(1).zip", "4"}},
       {{"ABC_D.ZIP", "1"}, {"README.TXT", "2"}, {"X_Y.ZIP", "3"}, {"my_1_.zip", "4"}}},
      {"two names fold to one",
       {"A~B.TXT 1", "A!B.TXT 2", "A@B.TXT 3"},
       {{"A~B.TXT", "1"}, {"A!B.TXT", "2"}, {"A@B.TXT", "3"}},
       {{"A_B.TXT", "1"}, {"A_0.TXT", "2"}, {"A_1.TXT", "3"}}},
      {"lower-case names match upper-case files, and the other way",
       {"lower~.txt 1", "UPPER~.TXT 2", "MiXed~.Txt 3"},
       {{"LOWER~.TXT", "1"}, {"upper~.txt", "2"}, {"mixed~.txt", "3"}},
       {{"LOWER_.TXT", "1"}, {"upper_.txt", "2"}, {"mixed_.txt", "3"}}},
      {"names with pattern characters found without regard to case",
       {"A*B~.T 1", "C?D~.T 2", "E[F]~.T 3", "G\\H~.T 4", "I'J~.T 5", "-K~.T 6", "L$M~.T 7"},
       {{"a*b~.t", "1"}, {"c?d~.t", "2"}, {"e[f]~.t", "3"}, {"g\\h~.t", "4"}, {"i'j~.t", "5"},
        {"-k~.t", "6"}, {"l$m~.t", "7"}, {"axb~.t", "decoy"}, {"cxd~.t", "decoy"}},
       {{"a_b_.t", "1"}, {"c_d_.t", "2"}, {"e_f__.t", "3"}, {"g_h_.t", "4"}, {"i_j_.t", "5"},
        {"_k_.t", "6"}, {"l_m_.t", "7"}, {"axb~.t", "decoy"}, {"cxd~.t", "decoy"}}},
      // The undo leaves TWIN_.TXT: its old name is no longer free in every
      // letter case.
      {"the exact spelling wins over the same name in another case",
       {"TWIN~.TXT 1"},
       {{"TWIN~.TXT", "exact"}, {"twin~.txt", "other case"}},
       {{"TWIN_.TXT", "exact"}, {"twin~.txt", "other case"}},
       0,
       {{"TWIN_.TXT", "exact"}, {"twin~.txt", "other case"}}},
      {"renames left undone touch nothing",
       {"C~D.TXT 1", "E~F.TXT 2", "G~H.TXT 3", "GONE~.TXT 4", "OK~.TXT 5"},
       {{"C~D.TXT", "c"}, {"C_D.TXT", "there before"}, {"E~F.TXT", "e"},
        {"e_f.txt", "there before in lower case"}, {"g~h.txt", "g1"}, {"G~h.TXT", "g2"},
        {"OK~.TXT", "ok"}},
       {{"C~D.TXT", "c"}, {"C_D.TXT", "there before"}, {"E~F.TXT", "e"},
        {"e_f.txt", "there before in lower case"}, {"g~h.txt", "g1"}, {"G~h.TXT", "g2"},
        {"OK_.TXT", "ok"}},
       1},
      {"names the shell would read as commands, patterns or options",
       {"$(rm${IFS}K) 1", "`rm${IFS}K` 2", "\"$HOME\" 3", "A\\B~.TXT 4", "!K! 5", "%K%~ 6",
        "&rm${IFS}K 8", "|rm${IFS}K| 9", ">K~ 10", "<K~ 11", "*~ 12",
        "?~K 13", "K[1] 14", "-rf~ 15", "it's~ 16", "\x82$(K) 17"},
       {{"$(rm${IFS}K)", "1"}, {"`rm${IFS}K`", "2"}, {"\"$HOME\"", "3"}, {"A\\B~.TXT", "4"},
        {"!K!", "5"}, {"%K%~", "6"}, {"&rm${IFS}K", "8"},
        {"|rm${IFS}K|", "9"}, {">K~", "10"}, {"<K~", "11"}, {"*~", "12"}, {"?~K", "13"},
        {"K[1]", "14"}, {"-rf~", "15"}, {"it's~", "16"}, {"\x82$(K)", "17"},
        {kCanary, "canary"}},
       {{"__rm__IFS_K_", "1"}, {"_rm__IFS_K_", "2"}, {"\"_HOME\"", "3"}, {"A_B_.TXT", "4"},
        {"_K_", "5"}, {"_K__", "6"}, {"_rm__IFS_K", "8"},
        {"|rm__IFS_K|", "9"}, {">K_", "10"}, {"<K_", "11"}, {"__", "12"}, {"__K", "13"},
        {"K_1_", "14"}, {"_rf_", "15"}, {"it_s_", "16"}, {"\x82__K_", "17"},
        {kCanary, "canary"}}},
      {"code page 437 names found as they are or in UTF-8",
       {"CAF\x82~.TXT 1", "NA\x8b~VE.TXT 2", "caf\x82!.txt 3", "B\x81\\C%.TXT 4"},
       {{kCafeUtf8 + "~.TXT", "utf8"}, {"NA\x8b~VE.TXT", "cp437"}, {"caf\x82!.txt", "cp437"},
        {"B\x81\\C%.TXT", "cp437 and a backslash"}},
       {{kCafeUtf8 + "_.TXT", "utf8"}, {"NA\x8b_VE.TXT", "cp437"}, {"caf\x82" "0.txt", "cp437"},
        {"B\x81_C_.TXT", "cp437 and a backslash"}}},
  };
  return all;
}

/// The lines of a run's output that name a rename, without its count.
std::vector<std::string> renamesIn(const ShellRun& run) {
  std::vector<std::string> lines = linesIn(run.output);
  if (!lines.empty()) lines.pop_back();
  return lines;
}

TEST(RenameScriptRuns, EveryShellCarriesOutEveryScenarioAndUndoesIt) {
  for (const Shell& shell : posixShells()) {
    SCOPED_TRACE(shell.name);
    std::string whyNot;
    if (!shellAvailable(shell, &whyNot)) {
      ADD_FAILURE() << whyNot << " (tools/install-deps installs it)";
      continue;
    }
    for (const Scenario& scenario : scenarios()) {
      SCOPED_TRACE(scenario.name);
      const std::string script = scriptFor(scenario.listing);
      ScratchDirectory directory;
      for (const auto& [name, content] : scenario.before) directory.write(name, content);
      directory.write("RNAME.SH", script);

      const ShellRun plan = runShellScript(shell, directory.path(), "RNAME.SH", {"-n"});
      EXPECT_EQ(filesBesideScript(directory), scenario.before) << plan.errors;

      const ShellRun done = runShellScript(shell, directory.path(), "RNAME.SH");
      EXPECT_EQ(filesBesideScript(directory), scenario.after) << done.errors;
      EXPECT_EQ(done.exitCode, scenario.status) << done.errors;
      EXPECT_EQ(plan.exitCode, done.exitCode);
      EXPECT_EQ(renamesIn(plan), renamesIn(done));
      EXPECT_EQ(plan.errors, done.errors);
      const std::string count = std::to_string(renamesIn(done).size()) + " renamed, ";
      EXPECT_EQ(linesIn(done.output).back().rfind(count, 0), 0u) << done.output;

      const ShellRun again = runShellScript(shell, directory.path(), "RNAME.SH");
      EXPECT_EQ(filesBesideScript(directory), scenario.after) << again.errors;
      EXPECT_EQ(again.exitCode, scenario.status) << again.errors;
      EXPECT_EQ(linesIn(again.output).front().rfind("0 renamed, ", 0), 0u) << again.output;

      for (int undo = 1; undo <= 2; ++undo) {
        SCOPED_TRACE("undo " + std::to_string(undo));
        const ShellRun undone = runShellScript(shell, directory.path(), "RNAME.SH", {"-u"});
        EXPECT_EQ(filesBesideScript(directory),
                  scenario.afterUndo.empty() ? scenario.before : scenario.afterUndo)
            << undone.errors;
      }
    }
  }
}

TEST(RenameScriptRuns, SaysWhatItLeavesAndCounts) {
  const std::string script = scriptFor({"C~D.TXT 1", "G~H.TXT 2", "GONE~.TXT 3", "OK~.TXT 4"});
  for (const Shell& shell : posixShells()) {
    SCOPED_TRACE(shell.name);
    std::string whyNot;
    if (!shellAvailable(shell, &whyNot)) continue;  // the test above fails for it
    ScratchDirectory directory;
    directory.write("C~D.TXT", "c");
    directory.write("c_d.txt", "taken");
    directory.write("g~h.txt", "g1");
    directory.write("G~H.txt", "g2");
    directory.write("OK~.TXT", "ok");
    directory.write("RNAME.SH", script);
    const ShellRun done = runShellScript(shell, directory.path(), "RNAME.SH");
    EXPECT_EQ(done.output, "OK~.TXT -> OK_.TXT\n1 renamed, 3 left as it was\n");
    EXPECT_EQ(done.errors,
              "C~D.TXT: left as it is, c_d.txt is taken\n"
              "G~H.TXT: 2 files bear this name in different letter cases, left as they are\n"
              "GONE~.TXT: not found, left undone\n");
    EXPECT_EQ(done.exitCode, 1);
    const ShellRun again = runShellScript(shell, directory.path(), "RNAME.SH");
    EXPECT_EQ(again.output, "0 renamed, 4 left as it was (1 renamed before)\n");
    EXPECT_NE(again.errors.find("OK~.TXT: already renamed to OK_.TXT\n"), std::string::npos);
  }
}

TEST(RenameScriptRuns, AScriptCutShortSaysSo) {
  const std::string script = scriptFor({"A~B.TXT 1", "C~D.TXT 2"});
  const std::string whole = "r 'C~D.TXT' 'C_D.TXT'\nfinish\n";
  ASSERT_EQ(script.substr(script.size() - whole.size()), whole);
  for (const Shell& shell : posixShells()) {
    SCOPED_TRACE(shell.name);
    std::string whyNot;
    if (!shellAvailable(shell, &whyNot)) continue;
    // The lines written whole still do their renames, and nothing else;
    // a line cut in two is a syntax error that stops the script.
    const struct {
      std::size_t cut;
      Files after;
    } cuts[] = {
        {std::string("finish\n").size(), {{"A_B.TXT", "a"}, {"C_D.TXT", "c"}}},
        {whole.size(), {{"A_B.TXT", "a"}, {"C~D.TXT", "c"}}},
        {whole.size() + 6, {{"A~B.TXT", "a"}, {"C~D.TXT", "c"}}},
    };
    for (const auto& [cut, after] : cuts) {
      SCOPED_TRACE("cut " + std::to_string(cut) + " bytes short");
      ScratchDirectory directory;
      directory.write("A~B.TXT", "a");
      directory.write("C~D.TXT", "c");
      directory.write("RNAME.SH", script.substr(0, script.size() - cut));
      const ShellRun undo = runShellScript(shell, directory.path(), "RNAME.SH", {"-u"});
      EXPECT_NE(undo.exitCode, 0) << undo.errors;
      const ShellRun done = runShellScript(shell, directory.path(), "RNAME.SH");
      EXPECT_NE(done.exitCode, 0) << done.errors;
      EXPECT_NE(done.errors, "");
      EXPECT_EQ(filesBesideScript(directory), after) << done.errors;
    }
  }
}

TEST(RenameScriptRuns, OptionsAndAnEmptyScript) {
  // No name changes: the script still runs, and renames nothing.
  const std::string script = scriptFor({"README.TXT 1 nothing to fold"});
  for (const Shell& shell : posixShells()) {
    SCOPED_TRACE(shell.name);
    std::string whyNot;
    if (!shellAvailable(shell, &whyNot)) continue;
    ScratchDirectory directory;
    directory.write("RNAME.SH", script);
    const ShellRun help = runShellScript(shell, directory.path(), "RNAME.SH", {"-h"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("usage: sh RNAME.SH [-n] [-u] [-h]\n", 0), 0u) << help.output;
    const ShellRun wrong = runShellScript(shell, directory.path(), "RNAME.SH", {"-x"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.errors.find("usage: sh RNAME.SH"), std::string::npos) << wrong.errors;
    const ShellRun extra = runShellScript(shell, directory.path(), "RNAME.SH", {"now"});
    EXPECT_EQ(extra.exitCode, 2);
    const ShellRun none = runShellScript(shell, directory.path(), "RNAME.SH");
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.output, "0 renamed, 0 left as it was\n");
    const ShellRun plan = runShellScript(shell, directory.path(), "RNAME.SH", {"-nu"});
    EXPECT_EQ(plan.output, "0 to rename, 0 to leave as it is\n");
    EXPECT_EQ(directory.files(), (Files{{"RNAME.SH", script}}));
  }
}

}  // namespace
}  // namespace bbs::testing
