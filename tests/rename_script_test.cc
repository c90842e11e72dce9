// NAMEFIT's RNAME.SH carried out over a directory of files bearing the old
// names, under dash, bash, busybox sh, posh and bash --posix, as a careful
// user would: the folder noted (names, inode numbers, contents), then a
// dry run, the renames, the renames again, the undo twice, and the folder
// noted again.  The dry run must change nothing and print what the run
// then does, refusals and exit status included; the run must leave exactly
// the files expected, each the same file (its inode) with its content; a
// second run must rename nothing; the undo must give the folder back as
// it was, byte for byte, and a second undo must do nothing.  No file that
// the run did not rename may ever be renamed.  A canary file stands beside
// the names that a misread line would turn into commands.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/command_run.h"
#include "tests/support/program_run.h"
#include "tests/support/shell_quote.h"
#include "tests/support/shell_run.h"
#include "tests/support/tmux_terminal.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

const std::string kJournal = "RNAME.UNDO";
const std::string kCutShort = "RNAME.SH ends early: it was not written whole; nothing renamed\n";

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

/// One file as the folder holds it.
struct FileState {
  ino_t inode = 0;
  std::string content;
  bool operator==(const FileState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FileState& state) {
  return out << "inode " << state.inode << " \"" << state.content << "\"";
}

/// Every file of the folder but the script and its journal: its name,
/// byte for byte, its inode number and its content.
using Snapshot = std::map<std::string, FileState>;

Snapshot snapshotOf(const fs::path& folder) {
  Snapshot snapshot;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == "RNAME.SH" || name == kJournal) continue;
    struct stat status {};
    EXPECT_EQ(::lstat(entry.path().c_str(), &status), 0) << name;
    snapshot[name] = {status.st_ino, fileBytes(entry.path())};
  }
  return snapshot;
}

Files contentsOf(const Snapshot& snapshot) {
  Files files;
  for (const auto& [name, state] : snapshot) files[name] = state.content;
  return files;
}

/// The renames a run printed, "OLD -> NEW" each, its count left aside.
struct Rename {
  std::string from, to;
  bool operator==(const Rename&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rename& rename) {
  return out << rename.from << " -> " << rename.to;
}

std::vector<Rename> renamesIn(const ShellRun& run) {
  std::vector<Rename> renames;
  for (const std::string& line : linesIn(run.output)) {
    const std::size_t arrow = line.find(" -> ");
    if (arrow != std::string::npos)
      renames.push_back({line.substr(0, arrow), line.substr(arrow + 4)});
  }
  return renames;
}

/// The last line of a run's standard output: its count.
std::string countOf(const ShellRun& run) {
  const std::vector<std::string> lines = linesIn(run.output);
  return lines.empty() ? std::string() : lines.back();
}

/// The renames the journal records, in its own words, after its head.
std::vector<std::string> journalLines(const fs::path& folder) {
  const std::vector<std::string> lines = linesIn(fileBytes(folder / kJournal));
  const auto mark =
      std::find(lines.begin(), lines.end(), "# The renames, one a line, the first made first:");
  if (mark == lines.end()) return {};
  return {mark + 1, lines.end()};
}

/// The journal line of a rename, each "'" in a name written '\''.
std::string journalLine(const Rename& rename) {
  auto quoted = [](const std::string& name) {
    std::string text;
    for (const char c : name) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return "'" + text + "'";
  };
  return "renamed " + quoted(rename.from) + " " + quoted(rename.to);
}

/// The journal's two lines of the rename of the file: "renaming" before the
/// mv, "renamed" after it, each with the file's inode number and size.
std::vector<std::string> journalLinesOf(const Rename& rename, const FileState& file) {
  const std::string line = journalLine(rename);
  const std::string evidence =
      " " + std::to_string(file.inode) + " " + std::to_string(file.content.size());
  return {"renaming" + line.substr(7) + evidence, line + evidence};
}

/// The renames the journal records as done, each line "renamed 'OLD' 'NEW'"
/// without its evidence (the inode number and size after the names).
std::vector<std::string> renamesRecorded(const fs::path& folder) {
  std::vector<std::string> done;
  for (std::string line : journalLines(folder)) {
    if (!line.starts_with("renamed '")) continue;
    for (int field = 0; field < 2 && line.back() != '\''; ++field) {
      line.erase(line.rfind(' '));
    }
    done.push_back(line);
  }
  return done;
}

/// Checks that the later snapshot holds the same files as the earlier one:
/// every inode with its content, whatever names they bear now.
void expectSameFiles(const Snapshot& earlier, const Snapshot& later) {
  std::multiset<std::pair<ino_t, std::string>> before, after;
  for (const auto& [name, state] : earlier) before.insert({state.inode, state.content});
  for (const auto& [name, state] : later) after.insert({state.inode, state.content});
  EXPECT_EQ(before, after) << "a file was lost, copied or changed";
}

/// Checks that every file of the first snapshot that the run did not
/// rename still bears its name, as the same file.
void expectOnlyRenamedMoved(const Snapshot& first, const std::vector<Rename>& renames,
                            const Snapshot& now) {
  std::set<std::string> moved;
  for (const Rename& rename : renames) moved.insert(rename.from);
  for (const auto& [name, state] : first) {
    if (moved.count(name) != 0) continue;
    const auto still = now.find(name);
    EXPECT_TRUE(still != now.end() && still->second == state)
        << name << " was renamed or changed, though the run did not rename it";
  }
}

const std::string kCanary = "K";
const std::string kCafeUtf8 = "CAF\xc3\xa9";  // CAF and e acute in UTF-8

/// One listing, the files on disk before the script runs, what must be
/// there after it, and the exit status of its run.
struct Scenario {
  const char* name;
  std::vector<std::string> listing;
  Files before;
  Files after;
  int status = 0;
};

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> all = {
      // clang-format off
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
      {"the undo gives back the old name byte for byte, not in the listing's case",
       {"AB~C.TXT 1", "AB!C.TXT 2"},
       {{"AB~C.TXT", "1"}, {"Ab!c.Txt", "2"}},
       {{"AB_C.TXT", "1"}, {"Ab_0.Txt", "2"}}},
      {"names with pattern characters found without regard to case",
       {"A*B~.T 1", "C?D~.T 2", "E[F]~.T 3", "G\\H~.T 4", "I'J~.T 5", "-K~.T 6", "L$M~.T 7"},
       {{"a*b~.t", "1"}, {"c?d~.t", "2"}, {"e[f]~.t", "3"}, {"g\\h~.t", "4"}, {"i'j~.t", "5"},
        {"-k~.t", "6"}, {"l$m~.t", "7"}, {"axb~.t", "decoy"}, {"cxd~.t", "decoy"}},
       {{"a_b_.t", "1"}, {"c_d_.t", "2"}, {"e_f__.t", "3"}, {"g_h_.t", "4"}, {"i_j_.t", "5"},
        {"_k_.t", "6"}, {"l_m_.t", "7"}, {"axb~.t", "decoy"}, {"cxd~.t", "decoy"}}},
      {"two files bear the old name in different cases: neither is renamed",
       {"TWO~.TXT 1"},
       {{"TWO~.TXT", "exact"}, {"two~.txt", "other case"}},
       {{"TWO~.TXT", "exact"}, {"two~.txt", "other case"}},
       1},
      {"a listing and a folder that hold one name in two cases: nothing renamed",
       {"README~.TXT 1", "readme~.txt 2"},
       {{"README~.TXT", "upper"}, {"readme~.txt", "lower"}},
       {{"README~.TXT", "upper"}, {"readme~.txt", "lower"}},
       1},
      {"a file that bears the new name, not renamed by the script, is left alone",
       {"GONE~.TXT 1", "KEEP~.TXT 2", "HERE~.TXT 3"},
       {{"GONE_.TXT", "the user's own"}, {"KEEP_.TXT", "the user's too"}, {"HERE~.TXT", "h"}},
       {{"GONE_.TXT", "the user's own"}, {"KEEP_.TXT", "the user's too"}, {"HERE_.TXT", "h"}},
       1},
      {"a file listed twice is renamed once, then found renamed",
       {"TWICE~.TXT 1", "TWICE~.TXT 2"},
       {{"TWICE~.TXT", "t"}},
       {{"TWICE_.TXT", "t"}}},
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
       {{kCafeUtf8 + "_.TXT", "utf8"}, {"NA\x8b_VE.TXT", "cp437"}, {"caf\2020.txt", "cp437"},
        {"B\x81_C_.TXT", "cp437 and a backslash"}}},
      // clang-format on
  };
  return all;
}

/// Checks the dry run against the run: the same renames, the same lines
/// on standard error, the same status.
void expectSamePlan(const ShellRun& plan, const ShellRun& done) {
  EXPECT_EQ(renamesIn(plan), renamesIn(done));
  EXPECT_EQ(plan.errors, done.errors);
  EXPECT_EQ(plan.exitCode, done.exitCode);
}

/// The renames as the undo prints them: each one back, last first.
std::vector<Rename> reversed(std::vector<Rename> renames) {
  std::reverse(renames.begin(), renames.end());
  for (Rename& rename : renames) std::swap(rename.from, rename.to);
  return renames;
}

/// A run's count, "R renamed, L left as it was, B renamed before" (the
/// last part only when B is not 0); -1 each when the line is not one.
struct Count {
  int renamed = -1, left = -1, before = -1;
};

Count countIn(const ShellRun& run) {
  Count count;
  const std::string line = countOf(run);
  char rest[64] = "";
  if (std::sscanf(line.c_str(), "%d renamed, %d left as it was%63[^\n]", &count.renamed,
                  &count.left, rest) < 2) {
    return Count();
  }
  count.before = 0;
  if (rest[0] != '\0' && std::sscanf(rest, ", %d renamed before", &count.before) != 1) {
    return Count();
  }
  return count;
}

/// The number of entry lines of the script, one for each listed file.
int entriesOf(const fs::path& script) {
  int entries = 0;
  for (const std::string& line : linesIn(fileBytes(script))) {
    entries += line.rfind("r '", 0) == 0 || line.rfind("r8 '", 0) == 0;
  }
  return entries;
}

/// What runEveryStep saw: the folder before and after the renames, and
/// the run of the renames.
struct Steps {
  Snapshot first, renamed;
  ShellRun done;
};

/// Runs -n, the renames, the renames again, -u and -u again in the folder
/// under the shell, checking each step as the file's opening comment says,
/// and the count of the renames against the files themselves: each
/// rename printed moved one file (its inode) from the old name to the new,
/// no other file moved, and every entry is counted once, as renamed, left
/// (one line on standard error each) or renamed before.
Steps runEveryStep(const Shell& shell, const fs::path& folder) {
  Steps steps;
  const Snapshot first = steps.first = snapshotOf(folder);

  const ShellRun plan = runShellScript(shell, folder, "RNAME.SH", {"-n"});
  EXPECT_EQ(snapshotOf(folder), first) << "the dry run changed the folder\n" << plan.errors;
  EXPECT_FALSE(fs::exists(folder / kJournal)) << "the dry run wrote the journal";

  const ShellRun done = steps.done = runShellScript(shell, folder, "RNAME.SH");
  const Snapshot renamed = steps.renamed = snapshotOf(folder);
  expectSamePlan(plan, done);
  expectSameFiles(first, renamed);
  const std::vector<Rename> renames = renamesIn(done);
  expectOnlyRenamedMoved(first, renames, renamed);
  for (const Rename& rename : renames) {
    EXPECT_TRUE(first.count(rename.from) != 0 && renamed.count(rename.to) != 0 &&
                first.at(rename.from) == renamed.at(rename.to))
        << rename << ": no such rename on disk";
  }
  const Count count = countIn(done);
  EXPECT_EQ(count.renamed, static_cast<int>(renames.size())) << done.output;
  EXPECT_EQ(count.left + count.before, static_cast<int>(linesIn(done.errors).size()))
      << done.errors;
  EXPECT_EQ(count.renamed + count.left + count.before, entriesOf(folder / "RNAME.SH"));
  EXPECT_EQ(done.exitCode, count.left == 0 ? 0 : 1) << done.errors;
  std::vector<std::string> journal;
  for (const Rename& rename : renames) {
    for (const std::string& line : journalLinesOf(rename, first.at(rename.from))) {
      journal.push_back(line);
    }
  }
  EXPECT_EQ(journalLines(folder), journal);

  const ShellRun again = runShellScript(shell, folder, "RNAME.SH");
  EXPECT_EQ(snapshotOf(folder), renamed) << again.errors;
  EXPECT_EQ(again.exitCode, done.exitCode) << again.errors;
  const Count countAgain = countIn(again);
  EXPECT_EQ(countAgain.renamed, 0) << again.output;
  EXPECT_EQ(countAgain.left, count.left) << again.output;

  const ShellRun plannedUndo = runShellScript(shell, folder, "RNAME.SH", {"-nu"});
  EXPECT_EQ(snapshotOf(folder), renamed) << plannedUndo.errors;
  const ShellRun undone = runShellScript(shell, folder, "RNAME.SH", {"-u"});
  EXPECT_EQ(snapshotOf(folder), first) << undone.errors;
  EXPECT_EQ(undone.exitCode, 0) << undone.errors;
  EXPECT_EQ(renamesIn(undone), reversed(renames));
  if (!renames.empty()) {
    expectSamePlan(plannedUndo, undone);
    EXPECT_EQ(undone.errors, "");
    EXPECT_EQ(countOf(undone), std::to_string(renames.size()) +
                                   " renamed back, 0 left as it was; every rename is taken back");
  }

  const ShellRun undoneAgain = runShellScript(shell, folder, "RNAME.SH", {"-u"});
  EXPECT_EQ(snapshotOf(folder), first) << undoneAgain.errors;
  EXPECT_EQ(undoneAgain.exitCode, 0) << undoneAgain.errors;
  EXPECT_TRUE(renamesIn(undoneAgain).empty()) << undoneAgain.output;
  return steps;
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
      ScratchDirectory directory;
      for (const auto& [name, content] : scenario.before) directory.write(name, content);
      directory.write("RNAME.SH", scriptFor(scenario.listing));
      const Steps steps = runEveryStep(shell, directory.path());
      EXPECT_EQ(contentsOf(steps.renamed), scenario.after) << steps.done.errors;
      EXPECT_EQ(steps.done.exitCode, scenario.status) << steps.done.errors;
    }
  }
}

/// The name field of a listing line as NAMEFIT reads it: the text before
/// its first blank, when that stands in the first 15 columns; nothing for
/// a marker line or a line without one.
std::optional<std::string> nameFieldOf(const std::string& line) {
  const std::string head = line.substr(0, 200);
  if (head.find("!>") != std::string::npos || head.find(';') != std::string::npos) return {};
  const std::size_t blank = head.substr(0, 15).find(' ');
  if (blank == std::string::npos) return {};
  return head.substr(0, blank);
}

/// The name with each of the 23 folded characters as "_".
std::string foldOf(std::string name) {
  for (char& c : name) {
    if (std::string_view("~`!@#$%^&*()+=-\\/'{}[]?").find(c) != std::string_view::npos) c = '_';
  }
  return name;
}

/// The name with the case of each letter turned.
std::string otherCase(std::string name) {
  for (char& c : name) {
    if (std::isalpha(static_cast<unsigned char>(c))) c = static_cast<char>(c ^ 0x20);
  }
  return name;
}

/// The name with its letters in upper case.
std::string upperCase(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

/// NAMEFIT's summary for the listing, counted from the files it wrote: the
/// lines whose name the converted listing changed, the old names (each
/// counted once) that got neither their fold nor their own name, and the
/// lines of RNAME.TXT.
std::string summaryFromFiles(const std::vector<std::string>& listing, const fs::path& folder) {
  std::vector<std::string> converted = linesIn(fileBytes(folder / "LIST.NEW"));
  for (std::string& line : converted) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  EXPECT_EQ(converted.size(), listing.size());
  int changed = 0, madeUnique = 0;
  std::set<std::string> seen;
  std::map<std::string, std::string> ownerOf;  // each new name, upper-cased: its old name
  for (std::size_t i = 0; i < std::min(listing.size(), converted.size()); ++i) {
    const std::optional<std::string> oldName = nameFieldOf(listing[i]);
    const std::optional<std::string> newName = nameFieldOf(converted[i]);
    if (!oldName || !newName) continue;
    const auto [owner, added] = ownerOf.emplace(upperCase(*newName), *oldName);
    EXPECT_EQ(owner->second, *oldName) << "the converted listing names " << owner->second << " and "
                                       << *oldName << " alike, without regard to case";
    changed += *newName != *oldName;
    madeUnique +=
        *newName != foldOf(*oldName) && *newName != *oldName && seen.insert(*oldName).second;
  }
  const std::size_t leftOut = linesIn(fileBytes(folder / "RNAME.TXT")).size();
  auto plural = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return "LIST.NEW: " + plural(listing.size(), "line", "lines") + ", " +
         plural(changed, "name changed", "names changed") + ", " + std::to_string(madeUnique) +
         " made unique, " + std::to_string(leftOut) + " left out" +
         (leftOut > 0 ? " (see RNAME.TXT)" : "") + "\n";
}

TEST(RenameScriptRuns, CountsAgreeWithTheFilesOnRandomListings) {
  // Short names of letters in both cases and folded characters, so that
  // folds meet, names come again in another case, some forms run out of
  // unique names, and some files are missing, in another case, or in the
  // way of their new name.
  std::mt19937 random(1701);
  const std::string alphabet = "aAbB~!@#$%^&()+=-'";
  for (int number = 0; number < 4; ++number) {
    SCOPED_TRACE("random listing " + std::to_string(number));
    std::vector<std::string> listing;
    std::vector<std::string> names;
    Files files;
    for (int i = 0; i < 50; ++i) {
      if (random() % 12 == 0) {
        listing.push_back("!> an extended line");
        continue;
      }
      std::string name;
      const unsigned again = random() % 8;
      if (!names.empty() && again == 0) {
        name = names[random() % names.size()];
      } else if (!names.empty() && again == 1) {
        name = otherCase(names[random() % names.size()]);
      } else {
        const int length = random() % 2 == 0 ? 1 : 2 + static_cast<int>(random() % 2);
        for (int j = 0; j < length; ++j) name += alphabet[random() % alphabet.size()];
        name += ".Z";
      }
      names.push_back(name);
      listing.push_back(name + " " + std::to_string(i) + " text");
      switch (random() % 8) {
        case 5: files[otherCase(name)] = "in another case: " + name; break;
        case 6: break;
        case 7: files[foldOf(name)] = "in the way of " + name; [[fallthrough]];
        default: files[name] = "listed: " + name;
      }
    }
    for (const Shell& shell : availablePosixShells()) {
      SCOPED_TRACE(shell.name);
      ScratchDirectory directory;
      for (const auto& [name, content] : files) directory.write(name, content);
      directory.write("LIST.DIR", linesOf(listing));
      const CommandResult converted = runCommandIn(directory.path(), "namefit", {"LIST.DIR"});
      ASSERT_EQ(converted.exitCode, 0) << converted.errors;
      EXPECT_EQ(converted.output, summaryFromFiles(listing, directory.path()));
      runEveryStep(shell, directory.path());
    }
  }
}

TEST(RenameScriptRuns, TheSummaryCountsWhatTheConvertedListingShows) {
  // Twelve names of one character fold to "_.Z": the first keeps it, ten
  // get 0.Z to 9.Z, and "=.Z" finds none free and keeps its own name.
  std::vector<std::string> listing;
  for (const char c : std::string("~!@#$%^&*()=")) listing.push_back(std::string(1, c) + ".Z 1");
  ScratchDirectory directory;
  directory.write("LIST.DIR", linesOf(listing));
  const CommandResult converted = runCommandIn(directory.path(), "namefit", {"LIST.DIR"});
  EXPECT_EQ(converted.output,
            "LIST.NEW: 12 lines, 11 names changed, 10 made unique, 4 left out (see RNAME.TXT)\n");
  EXPECT_EQ(converted.output, summaryFromFiles(listing, directory.path()));
  EXPECT_EQ(linesIn(directory.read("LIST.NEW")).back(), "=.Z 1\r");

  // A name listed again in other letters is another file: it gets a unique
  // name, whether the fold changes it or not.
  const std::vector<std::string> twins = {"README~.TXT 1", "readme~.txt 2", "README.TXT 3",
                                          "readme.txt 4"};
  directory.write("LIST.DIR", linesOf(twins));
  const CommandResult folded = runCommandIn(directory.path(), "namefit", {"LIST.DIR"});
  EXPECT_EQ(folded.output, "LIST.NEW: 4 lines, 3 names changed, 2 made unique, 0 left out\n");
  EXPECT_EQ(folded.output, summaryFromFiles(twins, directory.path()));
  EXPECT_EQ(directory.read("LIST.NEW"),
            linesOf({"README_.TXT 1", "readme0.txt 2", "README.TXT 3", "readm0.txt 4"}));
}

TEST(RenameScriptRuns, SaysWhatItLeavesAndCounts) {
  const std::string script =
      scriptFor({"C~D.TXT 1", "G~H.TXT 2", "GONE~.TXT 3", "MINE~.TXT 4", "OK~.TXT 5"});
  for (const Shell& shell : availablePosixShells()) {
    SCOPED_TRACE(shell.name);
    ScratchDirectory directory;
    directory.write("C~D.TXT", "c");
    directory.write("c_d.txt", "taken");
    directory.write("g~h.txt", "g1");
    directory.write("G~H.txt", "g2");
    directory.write("MINE_.TXT", "the user's");
    directory.write("OK~.TXT", "ok");
    directory.write("RNAME.SH", script);
    const ShellRun done = runShellScript(shell, directory.path(), "RNAME.SH");
    EXPECT_EQ(done.output, "OK~.TXT -> OK_.TXT\n1 renamed, 4 left as it was\n");
    EXPECT_EQ(done.errors,
              "C~D.TXT: left as it is, c_d.txt is taken\n"
              "G~H.TXT: 2 files bear this name in different letter cases, left as they are\n"
              "GONE~.TXT: not found, left undone\n"
              "MINE~.TXT: not found, left undone (MINE_.TXT is there, not renamed by "
              "RNAME.SH)\n");
    EXPECT_EQ(done.exitCode, 1);
    const ShellRun again = runShellScript(shell, directory.path(), "RNAME.SH");
    EXPECT_EQ(again.output, "0 renamed, 4 left as it was, 1 renamed before\n");
    EXPECT_NE(again.errors.find("OK~.TXT: already renamed to OK_.TXT\n"), std::string::npos);
    EXPECT_EQ(again.exitCode, 1);

    const ShellRun undone = runShellScript(shell, directory.path(), "RNAME.SH", {"-u"});
    EXPECT_EQ(undone.output,
              "OK_.TXT -> OK~.TXT\n1 renamed back, 0 left as it was; every rename is taken back\n");
    const ShellRun again2 = runShellScript(shell, directory.path(), "RNAME.SH", {"-u"});
    EXPECT_EQ(again2.output, "nothing to undo: every rename in RNAME.UNDO is taken back already\n");
    EXPECT_EQ(again2.exitCode, 0);
    // The journal on its own does the same.
    const ShellRun alone = runShellScript(shell, directory.path(), "RNAME.UNDO");
    EXPECT_EQ(alone.output, again2.output);
    EXPECT_EQ(alone.exitCode, 0);
  }
}

TEST(RenameScriptRuns, TheJournalTakesBackOnlyWhatItRecords) {
  const std::string script = scriptFor({"A~B.TXT 1", "C~D.TXT 2", "E~F.TXT 3"});
  for (const Shell& shell : availablePosixShells()) {
    SCOPED_TRACE(shell.name);
    ScratchDirectory directory;
    directory.write("A~B.TXT", "a");
    directory.write("C~D.TXT", "c");
    directory.write("RNAME.SH", script);
    const ShellRun first = runShellScript(shell, directory.path(), "RNAME.SH");
    EXPECT_EQ(first.exitCode, 1) << first.errors;  // E~F.TXT is not there
    // A second run, once E~F.TXT has come, adds its rename to the journal.
    directory.write("E~F.TXT", "e");
    const ShellRun second = runShellScript(shell, directory.path(), "RNAME.SH");
    EXPECT_EQ(second.output, "E~F.TXT -> E_F.TXT\n1 renamed, 0 left as it was, 2 renamed before\n");
    EXPECT_EQ(
        renamesRecorded(directory.path()),
        (std::vector<std::string>{"renamed 'A~B.TXT' 'A_B.TXT'", "renamed 'C~D.TXT' 'C_D.TXT'",
                                  "renamed 'E~F.TXT' 'E_F.TXT'"}));
    // The user changes the folder: one renamed file back in another case,
    // one old name taken by a new file.
    fs::rename(directory.path() / "C_D.TXT", directory.path() / "c_d.txt");
    directory.write("A~B.TXT", "a new file under the old name");
    const ShellRun undo = runShellScript(shell, directory.path(), "RNAME.UNDO");
    EXPECT_EQ(undo.output, "E_F.TXT -> E~F.TXT\n1 renamed back, 2 left as it was\n");
    EXPECT_EQ(undo.errors,
              "C_D.TXT: not found, left undone\n"
              "A_B.TXT: left as it is, A~B.TXT is taken\n");
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_EQ(directory.files().count("c_d.txt"), 1u);
    EXPECT_EQ(directory.read("A_B.TXT"), "a");
    // Not marked done: once the way is clear the undo takes back the rest,
    // and the one already back is counted so.
    fs::remove(directory.path() / "A~B.TXT");
    fs::rename(directory.path() / "c_d.txt", directory.path() / "C_D.TXT");
    const ShellRun rest = runShellScript(shell, directory.path(), "RNAME.SH", {"-u"});
    EXPECT_EQ(rest.output,
              "C_D.TXT -> C~D.TXT\nA_B.TXT -> A~B.TXT\n"
              "2 renamed back, 0 left as it was, 1 back before; every rename is taken back\n");
    EXPECT_EQ(rest.errors, "E~F.TXT: has its old name already\n");
    EXPECT_EQ(rest.exitCode, 0);
  }
}

/// A folder of stand-ins for commands, put first on a script's PATH.
class StandIns {
 public:
  /// Adds the command `name`, a sh script of that body.
  void add(const std::string& name, const std::string& body) const {
    folder_.write(name, "#!/bin/sh\n" + body);
    fs::permissions(folder_.path() / name, fs::perms::owner_all);
  }
  /// The setting of a PATH with the stand-ins first.
  std::string path() const {
    const char* path = std::getenv("PATH");
    return "PATH=" + folder_.path().string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
  }
  /// The bytes of a file the stand-ins wrote beside them.
  std::string read(const std::string& name) const { return fileBytes(folder_.path() / name); }

 private:
  ScratchDirectory folder_;
};

TEST(RenameScriptRuns, AFailedMvLeavesNoEntryThatALaterRunTakesAsARename) {
  // The mv of GONE~.TXT fails, as it does for an immutable file, in a
  // sticky folder or on EBUSY; then the user puts a file of their own
  // under the new name.  Neither a second run nor the undo may take that
  // file for one the script renamed.
  const std::string script = scriptFor({"A~B.TXT 1", "GONE~.TXT 2"});
  const std::string realMv = findOnPath("mv");
  ASSERT_FALSE(realMv.empty());
  StandIns standIns;
  standIns.add("mv",
               "for last; do :; done\n"
               "case $last in GONE_.TXT) echo 'mv: Operation not permitted' >&2; exit 1 ;; esac\n"
               "exec " +
                   shellQuoted(realMv) + " \"$@\"\n");
  for (const Shell& shell : availablePosixShells()) {
    SCOPED_TRACE(shell.name);
    ScratchDirectory directory;
    directory.write("A~B.TXT", "a");
    directory.write("GONE~.TXT", "g");
    directory.write("RNAME.SH", script);
    const ShellRun failed =
        runShellScriptWith(shell, directory.path(), "RNAME.SH", {}, {standIns.path()});
    EXPECT_EQ(failed.exitCode, 1) << failed.errors;
    EXPECT_EQ(failed.output, "A~B.TXT -> A_B.TXT\n1 renamed, 1 left as it was\n");
    EXPECT_EQ(failed.errors, "mv: Operation not permitted\nGONE~.TXT: not renamed to GONE_.TXT\n");
    EXPECT_EQ(renamesRecorded(directory.path()),
              std::vector<std::string>{"renamed 'A~B.TXT' 'A_B.TXT'"});

    fs::remove(directory.path() / "GONE~.TXT");
    directory.write("GONE_.TXT", "the user's own");
    const ShellRun again = runShellScript(shell, directory.path(), "RNAME.SH");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.output, "0 renamed, 1 left as it was, 1 renamed before\n");
    EXPECT_EQ(again.errors,
              "A~B.TXT: already renamed to A_B.TXT\n"
              "GONE~.TXT: not found, left undone (GONE_.TXT is there, not renamed by RNAME.SH)\n");

    const ShellRun undone = runShellScript(shell, directory.path(), "RNAME.SH", {"-u"});
    EXPECT_EQ(undone.exitCode, 0) << undone.errors;
    EXPECT_EQ(undone.output,
              "A_B.TXT -> A~B.TXT\n1 renamed back, 0 left as it was; every rename is taken back\n");
    EXPECT_EQ(undone.errors, "");
    EXPECT_EQ(directory.read("GONE_.TXT"), "the user's own");
    EXPECT_FALSE(directory.has("GONE~.TXT")) << "the user's file was renamed";
    EXPECT_EQ(directory.read("A~B.TXT"), "a");
  }
}

TEST(RenameScriptRuns, TheUndoRenamesBackOnlyTheFileTheJournalNames) {
  // After the renames the user puts other files under two of the new
  // names: one of the same size, one of the same inode's size but new.
  const std::string script = scriptFor({"A~B.TXT 1", "C~D.TXT 2", "E~F.TXT 3"});
  for (const Shell& shell : availablePosixShells()) {
    SCOPED_TRACE(shell.name);
    ScratchDirectory directory;
    for (const char* name : {"A~B.TXT", "C~D.TXT", "E~F.TXT"}) directory.write(name, "same");
    directory.write("RNAME.SH", script);
    ASSERT_EQ(runShellScript(shell, directory.path(), "RNAME.SH").exitCode, 0);
    // Another file of the same size under C_D.TXT, made before the renamed
    // one goes, so that it cannot take its inode number.
    directory.write("other", "SAME");
    fs::remove(directory.path() / "C_D.TXT");
    fs::rename(directory.path() / "other", directory.path() / "C_D.TXT");
    directory.write("E_F.TXT", "the same file, grown");
    const ShellRun undone = runShellScript(shell, directory.path(), "RNAME.SH", {"-u"});
    EXPECT_EQ(undone.exitCode, 1);
    EXPECT_EQ(undone.output, "A_B.TXT -> A~B.TXT\n1 renamed back, 2 left as it was\n");
    EXPECT_EQ(undone.errors,
              "E_F.TXT: left as it is, not the file RNAME.SH renamed (its inode number or size "
              "differ)\n"
              "C_D.TXT: left as it is, not the file RNAME.SH renamed (its inode number or size "
              "differ)\n");
    EXPECT_EQ(directory.read("C_D.TXT"), "SAME");
    EXPECT_EQ(directory.read("E_F.TXT"), "the same file, grown");
  }
}

TEST(RenameScriptRuns, AJournalCutInsideALineSwallowsNoEntry) {
  // A full disk stops a run while it writes the journal: the line it cuts
  // is the "renaming" line before a mv (never made) or the "renamed" line
  // after one (made).  A second run, once there is room, gives the journal
  // its line end before its own lines; then the undo takes every file back.
  std::vector<std::string> listing;
  for (int i = 0; i < 6; ++i) listing.push_back("F~" + std::to_string(i) + ".TXT " + "x");
  const std::string script = scriptFor(listing);
  const int cutEntry = 3;
  const struct {
    const char* name;
    int line;       // the line cut, counted from 0 after the journal's head
    int firstBack;  // the first entry whose mv was not made
  } cuts[] = {
      {"inside the line before a mv", 2 * cutEntry, cutEntry},
      {"inside the line after a mv", 2 * cutEntry + 1, cutEntry + 1},
  };
  for (const Shell& shell : availablePosixShells()) {
    SCOPED_TRACE(shell.name);
    for (const auto& cut : cuts) {
      SCOPED_TRACE(cut.name);
      ScratchDirectory directory;
      for (int i = 0; i < 6; ++i) {
        directory.write("F~" + std::to_string(i) + ".TXT", std::to_string(i));
      }
      directory.write("RNAME.SH", script);
      const Snapshot first = snapshotOf(directory.path());
      const ShellRun whole = runShellScript(shell, directory.path(), "RNAME.SH");
      ASSERT_EQ(whole.exitCode, 0) << whole.errors;
      const std::vector<Rename> renames = renamesIn(whole);
      ASSERT_EQ(renames.size(), 6u);
      // The journal as the full disk left it, and the files as they were.
      const std::string journal = directory.read(kJournal);
      const std::string mark = "# The renames, one a line, the first made first:\n";
      std::size_t at = journal.find(mark) + mark.size();
      for (int line = 0; line < cut.line; ++line) at = journal.find('\n', at) + 1;
      directory.write(kJournal, journal.substr(0, at + 12));
      for (std::size_t i = cut.firstBack; i < renames.size(); ++i) {
        fs::rename(directory.path() / renames[i].to, directory.path() / renames[i].from);
      }
      const ShellRun second = runShellScript(shell, directory.path(), "RNAME.SH");
      EXPECT_EQ(second.exitCode, 0) << second.errors;
      EXPECT_EQ(renamesIn(second),
                std::vector<Rename>(renames.begin() + cut.firstBack, renames.end()));
      EXPECT_EQ(countIn(second).before, cut.firstBack) << second.output;
      const ShellRun undone = runShellScript(shell, directory.path(), "RNAME.SH", {"-u"});
      EXPECT_EQ(undone.exitCode, 0) << undone.errors;
      EXPECT_EQ(snapshotOf(directory.path()), first) << "every file back to its old name";
      EXPECT_EQ(renamesIn(undone), reversed(renames));
      EXPECT_EQ(linesIn(undone.errors).size(), 1u) << "the cut line alone is damaged\n"
                                                   << undone.errors;
    }
  }
}

TEST(RenameScriptRuns, TheJournalIsSyncedAfterItsFirstEntryAndAtTheEnd) {
  // sync's stand-in notes how many renames the journal records when it is
  // called: after the first, and after the last.
  std::vector<std::string> listing;
  for (int i = 0; i < 5; ++i) listing.push_back("F~" + std::to_string(i) + ".TXT x");
  const std::string script = scriptFor(listing);
  StandIns standIns;
  standIns.add("sync", "grep -c \"^renamed '\" RNAME.UNDO >> \"${0%/*}/syncs\"\n");
  for (const Shell& shell : availablePosixShells()) {
    SCOPED_TRACE(shell.name);
    const std::string before = standIns.read("syncs");
    ScratchDirectory directory;
    for (int i = 0; i < 5; ++i) directory.write("F~" + std::to_string(i) + ".TXT", "f");
    directory.write("RNAME.SH", script);
    const ShellRun done =
        runShellScriptWith(shell, directory.path(), "RNAME.SH", {}, {standIns.path()});
    EXPECT_EQ(done.exitCode, 0) << done.errors;
    EXPECT_EQ(standIns.read("syncs").substr(before.size()), "1\n5\n");
    EXPECT_EQ(renamesRecorded(directory.path()).size(), 5u) << "every entry in the journal";
    const ShellRun dry =
        runShellScriptWith(shell, directory.path(), "RNAME.SH", {"-n"}, {standIns.path()});
    EXPECT_EQ(dry.exitCode, 0) << dry.errors;
    EXPECT_EQ(standIns.read("syncs").substr(before.size()), "1\n5\n") << "a run renaming nothing";
  }
}

TEST(RenameScriptRuns, AJournalThatIsNotTheScriptsIsNeitherReadNorWritten) {
  const std::string script = scriptFor({"A~B.TXT 1"});
  const struct {
    const char* name;
    std::string journal;
    std::string fault;
  } cases[] = {
      {"a file of the user's", "renamed 'A~B.TXT' 'A_B.TXT'\n",
       "RNAME.UNDO: not the journal of RNAME.SH (move it away first); nothing renamed\n"},
      {"an empty file", "",
       "RNAME.UNDO: not the journal of RNAME.SH (move it away first); nothing renamed\n"},
      {"a journal whose head was cut short",
       "#!/bin/sh\n# RNAME.UNDO: the journal of the renames RNAME.SH made in this folder.\n",
       "RNAME.UNDO: its head is cut short, so no rename can be added (move it away first); "
       "nothing renamed\n"},
  };
  for (const Shell& shell : availablePosixShells()) {
    SCOPED_TRACE(shell.name);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      ScratchDirectory directory;
      directory.write("A~B.TXT", "a");
      directory.write("RNAME.SH", script);
      directory.write(kJournal, c.journal);
      for (const std::vector<std::string>& arguments :
           {std::vector<std::string>{}, {"-n"}, {"-u"}}) {
        const ShellRun run = runShellScript(shell, directory.path(), "RNAME.SH", arguments);
        EXPECT_EQ(run.exitCode, 4);
        EXPECT_EQ(run.errors, c.fault);
        EXPECT_EQ(directory.files(),
                  (Files{{"A~B.TXT", "a"}, {"RNAME.SH", script}, {kJournal, c.journal}}));
      }
    }
  }
}

TEST(RenameScriptRuns, AScriptCutShortRenamesNothingAndSaysSo) {
  const std::string script = scriptFor({"A~B.TXT 1", "IT'S~.TXT 2", "C~D.TXT 3"});
  const std::string whole = "r 'C~D.TXT' 'C_D.TXT'\nfinish\n";
  ASSERT_EQ(script.substr(script.size() - whole.size()), whole);
  // From the end of the check, the script's second line, to one byte short
  // of the last line end: inside the last line, between lines, inside a
  // quoted name, inside the shared part and inside the journal's head.
  const std::size_t checked = script.find('\n', script.find('\n') + 1) + 1;
  std::vector<std::size_t> lengths = {checked, script.size() - 2, script.size() - 7,
                                      script.size() - whole.size() + 5,
                                      script.size() - whole.size() - 9};
  for (std::size_t length = checked; length < script.size() - 1;
       length += (script.size() - checked) / 23) {
    lengths.push_back(length);
  }
  const Files files = {{"A~B.TXT", "a"}, {"IT'S~.TXT", "i"}, {"C~D.TXT", "c"}};
  for (const Shell& shell : availablePosixShells()) {
    SCOPED_TRACE(shell.name);
    for (const std::size_t length : lengths) {
      SCOPED_TRACE("cut to " + std::to_string(length) + " of " + std::to_string(script.size()) +
                   " bytes");
      ScratchDirectory directory;
      for (const auto& [name, content] : files) directory.write(name, content);
      const std::string cut = script.substr(0, length);
      directory.write("RNAME.SH", cut);
      for (const std::vector<std::string>& arguments :
           {std::vector<std::string>{}, {"-n"}, {"-u"}}) {
        const ShellRun run = runShellScript(shell, directory.path(), "RNAME.SH", arguments);
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(run.errors, kCutShort);
        EXPECT_EQ(run.output, "");
      }
      Files left = files;
      left["RNAME.SH"] = cut;
      EXPECT_EQ(directory.files(), left);
    }
  }
}

TEST(RenameScriptRuns, AScriptStoppedInItsMiddleIsTakenBackWhole) {
  // The signal comes after the rename of F~40.TXT, while the rename of
  // F~41.TXT is held: Ctrl-C (SIGINT to the whole process group, the mv
  // that waits included), SIGTERM, SIGHUP, and SIGKILL, which no trap sees.
  std::vector<std::string> listing;
  Files files;
  for (int i = 0; i < 120; ++i) {
    const std::string name = "F~" + std::to_string(i) + ".TXT";
    listing.push_back(name + " " + std::to_string(i));
    files[i % 3 == 0 ? "f~" + std::to_string(i) + ".txt" : name] = std::to_string(i);
  }
  files["F_7.TXT"] = "the user's, in the way of F~7.TXT";
  const std::string script = scriptFor(listing);
  const struct {
    int signal;
    int status;  // -1: ended by the signal
  } stops[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGKILL, -1}};
  for (const Shell& shell : availablePosixShells()) {
    SCOPED_TRACE(shell.name);
    for (const auto& stop : stops) {
      SCOPED_TRACE("signal " + std::to_string(stop.signal));
      ScratchDirectory directory;
      for (const auto& [name, content] : files) directory.write(name, content);
      directory.write("RNAME.SH", script);
      const Snapshot first = snapshotOf(directory.path());
      const HeldRename held("F~41.TXT");
      const ShellRun stopped =
          interruptShellScript(shell, directory.path(), "RNAME.SH", {}, "F~40.TXT -> F_40.TXT\n",
                               stop.signal, 60, &held);
      EXPECT_EQ(stopped.exitCode, stop.status) << stopped.errors;
      if (stop.status == -1) {
        EXPECT_EQ(stopped.endSignal, stop.signal);
      } else {
        EXPECT_NE(stopped.errors.find("RNAME.SH interrupted: "), std::string::npos)
            << stopped.errors;
      }
      EXPECT_EQ(stopped.errors.find("ends early"), std::string::npos) << stopped.errors;
      const std::size_t renamed = renamesIn(stopped).size();
      EXPECT_GE(renamed, 40u);  // F~7.TXT is left as it is
      EXPECT_LT(renamed, files.size() - 1) << "the run was not stopped in its middle";
      expectSameFiles(first, snapshotOf(directory.path()));

      const ShellRun undone = runShellScript(shell, directory.path(), "RNAME.SH", {"-u"});
      EXPECT_EQ(snapshotOf(directory.path()), first) << undone.errors;
      EXPECT_EQ(undone.exitCode, 0) << undone.errors;
    }
  }
}

TEST(RenameScriptInTerminal, CtrlCSaysInterruptedAndTheUndoTakesBackWhatWasDone) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  std::vector<std::string> listing;
  for (int i = 0; i < 400; ++i)
    listing.push_back("G~" + std::to_string(i) + ".TXT " + std::to_string(i));
  const std::string script = scriptFor(listing);
  for (const Shell& shell : availablePosixShells()) {
    SCOPED_TRACE(shell.name);
    ScratchDirectory directory;
    for (int i = 0; i < 400; ++i) directory.write("G~" + std::to_string(i) + ".TXT", "g");
    directory.write("RNAME.SH", script);
    const Snapshot first = snapshotOf(directory.path());
    // The status goes to a file beside the folder, written by a shell that
    // outlives the Ctrl-C: its trap is a command, so the script still
    // starts with SIGINT at its default.
    const fs::path statusFile = directory.path().string() + ".status";
    // The rename after the one the test waits for is held until Ctrl-C.
    const HeldRename held("G~21.TXT");
    std::string command =
        "trap : INT; PATH=" + shellQuoted(held.folder().string()) + ":\"$PATH\"; export PATH; ";
    for (const std::string& word : shell.command) command += word + " ";
    TmuxTerminal terminal(command + "RNAME.SH; echo $? > " + shellQuoted(statusFile.string()),
                          directory.path());
    ASSERT_TRUE(terminal.waitForText("G~20.TXT -> G_20.TXT"));
    ASSERT_TRUE(held.waitUntilHolding(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
    terminal.press("C-c");
    EXPECT_EQ(waitForExitStatus(statusFile), 130);
    fs::remove(statusFile);
    std::string screen;
    for (const std::string& row : terminal.screen()) screen += row + "\n";
    EXPECT_NE(screen.find("RNAME.SH interrupted: "), std::string::npos) << screen;
    EXPECT_EQ(screen.find("ends early"), std::string::npos) << screen;
    EXPECT_NE(snapshotOf(directory.path()), first);

    const ShellRun undone = runShellScript(shell, directory.path(), "RNAME.SH", {"-u"});
    EXPECT_EQ(snapshotOf(directory.path()), first) << undone.errors;
    EXPECT_EQ(undone.exitCode, 0) << undone.errors;
  }
}

TEST(RenameScriptRuns, OptionsAndAnEmptyScript) {
  // No name changes: the script still runs, and renames nothing.
  const std::string script = scriptFor({"README.TXT 1 nothing to fold"});
  for (const Shell& shell : availablePosixShells()) {
    SCOPED_TRACE(shell.name);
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
    const ShellRun plan = runShellScript(shell, directory.path(), "RNAME.SH", {"-n"});
    EXPECT_EQ(plan.output, "0 to rename, 0 to leave as it is\n");
    const ShellRun undo = runShellScript(shell, directory.path(), "RNAME.SH", {"-u"});
    EXPECT_EQ(undo.output,
              "nothing to undo: no RNAME.UNDO here, so RNAME.SH renamed nothing here\n");
    EXPECT_EQ(undo.exitCode, 0);
    EXPECT_EQ(directory.files(), (Files{{"RNAME.SH", script}}));
  }
}

}  // namespace
}  // namespace bbs::testing
