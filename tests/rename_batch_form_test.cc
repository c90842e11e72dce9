// The form of the rename batch, carried out by the model of the batch
// interpreters and by a real Windows cmd (Wine's): both must leave the same
// files, lose no content, and do nothing on a second run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "namefit/batch_lines.h"
#include "tests/support/batch_interpreter.h"
#include "tests/support/program_run.h"
#include "tests/support/wine_cmd.h"

namespace bbs::testing {
namespace {

const Files kBefore = {{"A~B.TXT", "1"}, {"A!B.TXT", "2"},   {"C_D.TXT", "3"}, {"C~D.TXT", "4"},
                       {"P%Q.TXT", "5"}, {"E!F!G.TXT", "6"}, {"EG.TXT", "7"},  {"my(1).zip", "8"},
                       {"h~i.zip", "9"}, {"H!I.ZIP", "10"}};

// Contents stay paired with their files: "4" is still under C~D.TXT, because C_D.TXT holds "3" and
// must not be overwritten.
const Files kAfter = {{"A_B.TXT", "1"}, {"A_1.TXT", "2"},   {"C_D.TXT", "3"}, {"C~D.TXT", "4"},
                      {"P_Q.TXT", "5"}, {"E_F_G.TXT", "6"}, {"EG.TXT", "7"},  {"my_1_.zip", "8"},
                      {"h_i.zip", "9"}, {"H_1.ZIP", "10"}};

// Builds the batch from the line makers directly, without running NAMEFIT. So it can hold a rename
// onto a name that is taken, C~D.TXT to C_D.TXT, which the batch itself has to refuse.
std::string sampleBatch() {
  const std::pair<const char*, const char*> entries[] = {
      {"A~B.TXT", "A_B.TXT"}, {"A!B.TXT", "A_1.TXT"},     {"C~D.TXT", "C_D.TXT"},
      {"P%Q.TXT", "P_Q.TXT"}, {"E!F!G.TXT", "E_F_G.TXT"}, {"my(1).zip", "my_1_.zip"},
      {"h~i.zip", "h_i.zip"}, {"H!I.ZIP", "H_1.ZIP"}};
  std::string batch;
  for (const auto& line : namefit::batchPreambleLines()) batch += line + "\r\n";
  for (const auto& [from, to] : entries) {
    for (const auto& line : namefit::batchRenameLines(from, to)) batch += line + "\r\n";
  }
  return batch;
}

TEST(RenameBatchForm, ModelOfEitherInterpreterLosesNothing) {
  for (const auto dialect : {BatchDialect::Dos, BatchDialect::WindowsCmd}) {
    SCOPED_TRACE(dialect == BatchDialect::Dos ? "DOS" : "Windows");
    BatchDirectory directory(kBefore);
    const BatchRun first = runBatch(sampleBatch(), directory, dialect);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(first.refused.empty()) << first.refused.front();
    EXPECT_EQ(directory.files(), kAfter);
    const BatchRun second = runBatch(sampleBatch(), directory, dialect);
    EXPECT_TRUE(second.refused.empty());
    // The second run works on the same directory object. The renamed sources are gone and C~D.TXT
    // is still blocked, so nothing is left to rename.
    EXPECT_EQ(second.renames, 0);
    EXPECT_EQ(directory.files(), kAfter);
  }
}

Files withoutBatch(Files files) {
  files.erase("RNAME.BAT");
  return files;
}

TEST(RenameBatchForm, WineCmdLosesNothing) {
  std::string whyNot;
  if (!wineCmdAvailable(&whyNot)) GTEST_SKIP() << whyNot;
  // With /v:on, cmd expands !F! even inside file names, which is the setting that could turn
  // E!F!G.TXT into EG.TXT.
  for (const bool delayedExpansion : {false, true}) {
    SCOPED_TRACE(delayedExpansion ? "cmd /v:on" : "cmd");
    ScratchDirectory scratch;
    for (const auto& [name, content] : kBefore) scratch.write(name, content);
    scratch.write("RNAME.BAT", sampleBatch());
    const WineRun first = runUnderWineCmd(scratch.path(), "RNAME.BAT", delayedExpansion);
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(withoutBatch(scratch.files()), kAfter) << first.output;
    const WineRun second = runUnderWineCmd(scratch.path(), "RNAME.BAT", delayedExpansion);
    EXPECT_EQ(withoutBatch(scratch.files()), kAfter) << second.output;
  }
}

// The short aliases Wine's file system gives the long names, as "dir /x"
// shows them: long name to alias.
Files wineAliases(const ScratchDirectory& scratch, const Files& longNamed) {
  scratch.write("DIRX.BAT", "@dir /x\r\n");
  const WineRun listed = runUnderWineCmd(scratch.path(), "DIRX.BAT");
  // Removed at once, so that the helper batch does not turn up among the files compared later.
  std::filesystem::remove(scratch.path() / "DIRX.BAT");
  Files aliases;
  std::istringstream lines(listed.output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (const auto& [name, content] : longNamed) {
      const auto at = line.rfind(" " + name);
      if (at == std::string::npos || at + 1 + name.size() != line.size()) continue;
      // The alias is the word before the long name. In "4 AB~1.ZIP ab c.zip", at is 10 and start
      // is 1, so 8 characters from index 2 are taken. With blanks in place of an alias the result
      // is empty, which the caller's search for "~" rejects.
      const auto start = line.rfind(' ', at - 1);
      aliases[name] = line.substr(start + 1, at - start - 1);
    }
  }
  return aliases;
}

TEST(RenameBatchForm, WineCmdLeavesALongNameListedByItsAliasAlone) {
  std::string whyNot;
  if (!wineCmdAvailable(&whyNot)) GTEST_SKIP() << whyNot;
  ScratchDirectory scratch;
  const Files longNamed = {{"My Long Document.zip", "long"}, {"my (long) file.zip", "paren"}};
  for (const auto& [name, content] : longNamed) scratch.write(name, content);
  // A listing that names each long-named file by its alias, and a file whose
  // own name is listed beside them.
  std::string listing = "A~B.ZIP 1 own name\r\n";
  for (const auto& [name, alias] : wineAliases(scratch, longNamed)) {
    ASSERT_NE(alias.find('~'), std::string::npos) << name << " has no alias: " << alias;
    listing += alias + " 1 listed by its alias\r\n";
  }
  // One line for A~B.ZIP and one for each alias. With an alias missing, the test would pass
  // without trying that file.
  ASSERT_EQ(std::count(listing.begin(), listing.end(), '\n'), 3) << listing;
  scratch.write("A~B.ZIP", "own");
  scratch.write("LIST.DIR", listing);
  const ProgramResult namefit = runProgramIn(scratch, "namefit", "LIST.DIR\r");
  ASSERT_EQ(namefit.exitCode, 0) << namefit.output;
  // What NAMEFIT wrote (the batch, the listings, the reports) is left out of
  // the comparison.
  std::vector<std::string> written;
  // Collected before the batch runs, so a file that the batch renames wrongly is not on this list
  // and still shows in the comparison.
  for (const auto& [name, bytes] : scratch.files()) {
    if (name != "A~B.ZIP" && longNamed.count(name) == 0) written.push_back(name);
  }
  Files expected = longNamed;
  expected["A_B.ZIP"] = "own";
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const WineRun done = runUnderWineCmd(scratch.path(), "RNAME.BAT");
    EXPECT_EQ(done.exitCode, 0) << done.output;
    Files after = scratch.files();
    for (const std::string& name : written) after.erase(name);
    EXPECT_EQ(after, expected) << done.output << scratch.read("RNAME.BAT");
  }
}

}  // namespace
}  // namespace bbs::testing
