// NAMEFIT run on listings whose names collide, already exist on disk, hold
// "%", characters no DOS name may hold, or device names; its RNAME.BAT is
// then carried out over a directory of files bearing the old names, by the
// model of the DOS and Windows interpreters and by Wine's cmd, once and
// again.  Every file's content must survive, every file that can be renamed
// must bear its new name, and no line of the batch may be one that either
// interpreter could misread.
#include <gtest/gtest.h>

#include <cctype>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/base/text.h"
#include "namefit/batch_lines.h"
#include "tests/support/batch_interpreter.h"
#include "tests/support/dosbox.h"
#include "tests/support/lines.h"
#include "tests/support/memory_use.h"
#include "tests/support/program_run.h"
#include "tests/support/wine_cmd.h"

namespace bbs::testing {
namespace {

/// One listing, the files on disk before the batch runs, and what must be
/// there after it.
struct Scenario {
  const char* name;
  std::vector<std::string> listing;
  Files before;
  // Must hold after the second run as well as after the first.
  Files after;
  bool onDisk = true;  // false when Unix names cannot stand for the DOS ones
};

/// What NAMEFIT wrote for a listing.
struct Written {
  std::string batch;
  std::string report;
  std::string converted;
  std::string screen;
};

// Runs NAMEFIT in a fresh directory that holds the listing and none of the files it names. The
// batch therefore depends on the listing alone, and a name that is taken on disk but not listed is
// something only the batch can notice.
Written runNamefitOn(const std::vector<std::string>& listing) {
  ScratchDirectory directory;
  directory.write("LIST.DIR", linesOf(listing));
  const ProgramResult result = runProgramIn(directory, "namefit", "LIST.DIR\r");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  Written written;
  written.batch = directory.read("RNAME.BAT");
  // A missing report reads as an empty one, so callers can compare with "" when no entry was left
  // out.
  written.report = directory.has("RNAME.TXT") ? directory.read("RNAME.TXT") : "";
  written.converted = directory.read("LIST.NEW");
  written.screen = result.output;
  return written;
}

void expectSafeInTheModel(const Scenario& scenario, const std::string& batch) {
  for (const auto dialect : {BatchDialect::Dos, BatchDialect::WindowsCmd}) {
    SCOPED_TRACE(dialect == BatchDialect::Dos ? "DOS model" : "Windows model");
    // Made once for each dialect, outside the run loop, so that the second run starts from what
    // the first one left.
    BatchDirectory directory(scenario.before);
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      const BatchRun done = runBatch(batch, directory, dialect);
      for (const auto& refused : done.refused) ADD_FAILURE() << refused << "\n" << batch;
      EXPECT_EQ(directory.files(), scenario.after) << batch;
      // Only the repeat run must rename nothing. The first may rename any number of files, and the
      // file comparison above judges it.
      if (run == 2) {
        EXPECT_EQ(done.renames, 0);
      }
    }
  }
}

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> all = {
      // clang-format off
      {"two names fold to one",
       {"A~B.TXT 1 first", "A!B.TXT 2 second", "A@B.TXT 3 third"},
       {{"A~B.TXT", "1"}, {"A!B.TXT", "2"}, {"A@B.TXT", "3"}},
       {{"A_B.TXT", "1"}, {"A_0.TXT", "2"}, {"A_1.TXT", "3"}}},
      {"names that differ only in case",
       {"h~i.zip 1", "H!I.ZIP 2"},
       {{"h~i.zip", "1"}, {"H!I.ZIP", "2"}},
       {{"h_i.zip", "1"}, {"H_0.ZIP", "2"}}},
      {"a file already bears the new name",
       {"C~D.TXT 1"},
       {{"C~D.TXT", "old"}, {"C_D.TXT", "there before"}},
       {{"C~D.TXT", "old"}, {"C_D.TXT", "there before"}}},
      {"the file bearing the new name is listed after",
       {"C~D.TXT 1", "C_D.TXT 2"},
       {{"C_D.TXT", "plain"}, {"C~D.TXT", "folded"}},
       {{"C_D.TXT", "plain"}, {"C_0.TXT", "folded"}}},
      {"the file bearing the new name is listed first",
       {"C_D.TXT 1", "C~D.TXT 2"},
       {{"C_D.TXT", "plain"}, {"C~D.TXT", "folded"}},
       {{"C_D.TXT", "plain"}, {"C_0.TXT", "folded"}}},
      {"no unique name of the form is left",
       {"~.T 1", "!.T 2", "@.T 3", "#.T 4", "$.T 5", "%.T 6", "`.T 7", "'.T 8", "-.T 9",
        "{.T 10", "}.T 11", "(.T 12"},
       {{"~.T", "1"}, {"!.T", "2"}, {"@.T", "3"}, {"#.T", "4"}, {"$.T", "5"}, {"%.T", "6"},
        {"`.T", "7"}, {"'.T", "8"}, {"-.T", "9"}, {"{.T", "10"}, {"}.T", "11"}, {"(.T", "12"}},
       {{"_.T", "1"}, {"0.T", "2"}, {"1.T", "3"}, {"2.T", "4"}, {"3.T", "5"}, {"4.T", "6"},
        {"5.T", "7"}, {"6.T", "8"}, {"7.T", "9"}, {"8.T", "10"}, {"9.T", "11"}, {"(.T", "12"}}},
      {"the same file listed twice",
       {"X~Y.ZIP 1", "X~Y.ZIP 1 again"},
       {{"X~Y.ZIP", "x"}},
       {{"X_Y.ZIP", "x"}}},
      {"percent signs",
       {"P%Q.TXT 1", "A%1.TXT 2", "%%.ZIP 3", "B%PATH%.Z 4", "Q%j.T 5", "%~NX.T 6"},
       {{"P%Q.TXT", "p"}, {"A%1.TXT", "a"}, {"%%.ZIP", "z"}, {"B%PATH%.Z", "b"},
        {"Q%j.T", "q"}, {"%~NX.T", "n"}},
       {{"P_Q.TXT", "p"}, {"A_1.TXT", "a"}, {"__.ZIP", "z"}, {"B_PATH_.Z", "b"},
        {"Q%j.T", "q"}, {"%~NX.T", "n"}}},
      {"exclamation marks and parentheses",
       {"E!F!G.TXT 1", "my(1).zip 2", "(X)DEL 3"},
       {{"E!F!G.TXT", "e"}, {"EG.TXT", "other"}, {"my(1).zip", "m"}, {"(X)DEL", "x"}},
       {{"E_F_G.TXT", "e"}, {"EG.TXT", "other"}, {"my_1_.zip", "m"}, {"_X_DEL", "x"}}},
      {"operators of the Windows interpreter are left out",
       {"A&B.TXT 1", "C^D.TXT 2", "E~F.TXT 3"},
       {{"A&B.TXT", "a"}, {"C^D.TXT", "c"}, {"E~F.TXT", "e"}},
       {{"A&B.TXT", "a"}, {"C^D.TXT", "c"}, {"E_F.TXT", "e"}}},
      {"characters no DOS name may hold are left out",
       {"A<B~.TXT 1", "A>B~.TXT 2", "A|B~.TXT 3", "A\"B~.TXT 4", "A*B~.TXT 5",
        "A?B.TXT 6", "A:B~.TXT 7", "A+B.TXT 8", "A,B~.TXT 9", "A;B~.TXT 10",
        "A=B.TXT 11", "A[B].TXT 12", "A/B.TXT 13", "A\\B.TXT 14", "A\tB~.TXT 15",
        "A\001B~.TXT 16", "OK~.TXT 17"},
       {{"A<B~.TXT", "1"}, {"A>B~.TXT", "2"}, {"A|B~.TXT", "3"}, {"A\"B~.TXT", "4"},
        {"A*B~.TXT", "5"}, {"A?B.TXT", "6"}, {"A:B~.TXT", "7"}, {"A+B.TXT", "8"},
        {"A,B~.TXT", "9"}, {"A=B.TXT", "11"}, {"A[B].TXT", "12"}, {"A\\B.TXT", "14"},
        {"A\tB~.TXT", "15"}, {"A\001B~.TXT", "16"}, {"OK~.TXT", "17"}},
       {{"A<B~.TXT", "1"}, {"A>B~.TXT", "2"}, {"A|B~.TXT", "3"}, {"A\"B~.TXT", "4"},
        {"A*B~.TXT", "5"}, {"A?B.TXT", "6"}, {"A:B~.TXT", "7"}, {"A+B.TXT", "8"},
        {"A,B~.TXT", "9"}, {"A=B.TXT", "11"}, {"A[B].TXT", "12"}, {"A\\B.TXT", "14"},
        {"A\tB~.TXT", "15"}, {"A\001B~.TXT", "16"}, {"OK_.TXT", "17"}},
       false},
      {"device names are left out, and numbers make none",
       {"NUL.~XT 1", "COM~ 2", "COM! 3", "LPT~.TXT 4", "LPT!.TXT 5"},
       {{"NUL.~XT", "n"}, {"COM~", "c1"}, {"COM!", "c2"}, {"LPT~.TXT", "l1"},
        {"LPT!.TXT", "l2"}},
       {{"NUL.~XT", "n"}, {"COM_", "c1"}, {"COM0", "c2"}, {"LPT_.TXT", "l1"},
        {"LPT0.TXT", "l2"}},
       false},
      {"names too long for DOS are left out",
       {"ABCDEFGH~J.ZIP 1", "A~B.HTML 2", "A~B 3"},
       {{"ABCDEFGH~J.ZIP", "1"}, {"A~B.HTML", "2"}, {"A~B", "3"}},
       {{"ABCDEFGH~J.ZIP", "1"}, {"A~B.HTML", "2"}, {"A_B", "3"}}},
      {"names of every length from 1 to 12",
       {"~ 1", "A~ 2", "AB~ 3", "ABC~ 4", "ABCD~ 5", "ABCDE~ 6", "ABCDEF~ 7", "ABCDEFG~ 8",
        "ABCDE~.Z 9", "ABCDEF~.Z 10", "ABCDEFG~.Z 11", "ABCDEFG~.ZI 12", "ABCDEFG~.ZIP 13"},
       {{"~", "1"}, {"A~", "2"}, {"AB~", "3"}, {"ABC~", "4"}, {"ABCD~", "5"}, {"ABCDE~", "6"},
        {"ABCDEF~", "7"}, {"ABCDEFG~", "8"}, {"ABCDE~.Z", "9"}, {"ABCDEF~.Z", "10"},
        {"ABCDEFG~.Z", "11"}, {"ABCDEFG~.ZI", "12"}, {"ABCDEFG~.ZIP", "13"}},
       {{"_", "1"}, {"A_", "2"}, {"AB_", "3"}, {"ABC_", "4"}, {"ABCD_", "5"}, {"ABCDE_", "6"},
        {"ABCDEF_", "7"}, {"ABCDEFG_", "8"}, {"ABCDE_.Z", "9"}, {"ABCDEF_.Z", "10"},
        {"ABCDEFG_.Z", "11"}, {"ABCDEFG_.ZI", "12"}, {"ABCDEFG_.ZIP", "13"}}},
      {"the plain cases rename every file",
       {"ABC~D.ZIP 1024 Text", "FO~O.ZIP FO~O.ZIP 'System' (new) text",
        "!>extended ~ text (kept)", "README.TXT 1234 nothing to fold", "my(1).zip 5",
        "READ-ME 5", "X~Y.ZIP 7", "LONG~1.ZIP 1", "A~B.TXT 1", "lower~.txt 2"},
       {{"ABC~D.ZIP", "1"}, {"FO~O.ZIP", "2"}, {"README.TXT", "3"}, {"my(1).zip", "4"},
        {"READ-ME", "5"}, {"X~Y.ZIP", "6"}, {"LONG~1.ZIP", "7"}, {"A~B.TXT", "8"},
        {"lower~.txt", "9"}},
       {{"ABC_D.ZIP", "1"}, {"FO_O.ZIP", "2"}, {"README.TXT", "3"}, {"my_1_.zip", "4"},
        {"READ_ME", "5"}, {"X_Y.ZIP", "6"}, {"LONG_1.ZIP", "7"}, {"A_B.TXT", "8"},
        {"lower_.txt", "9"}}},
      // clang-format on
  };
  // The table is static, so pointers to its scenarios stay valid for the whole program.
  // ScenarioFolders relies on that.
  return all;
}

// Covers the scenarios with onDisk false too, which the Wine and DOSBox tests pass over because
// their names cannot be put on a real disk.
TEST(RenameBatchSafety, TheModelCarriesOutEveryScenarioWithoutLoss) {
  for (const Scenario& scenario : scenarios()) {
    SCOPED_TRACE(scenario.name);
    const Written written = runNamefitOn(scenario.listing);
    expectSafeInTheModel(scenario, written.batch);
  }
}

TEST(RenameBatchSafety, NamesMadeUniqueStandInTheListingAndTheBatch) {
  // The third entry repeats the first. It must get the same new name A_B.TXT, not a number of its
  // own, since both lines speak of one file.
  const Written written = runNamefitOn({"A~B.TXT 1 first", "A!B.TXT 2 second", "A~B.TXT 1 again"});
  EXPECT_EQ(written.converted, linesOf({"A_B.TXT 1 first", "A_0.TXT 2 second", "A_B.TXT 1 again"}));
  std::vector<std::string> batch(namefit::batchPreambleLines().begin(),
                                 namefit::batchPreambleLines().end());
  // Each entry gives two lines. The DOS line checks that the old name exists and the new one does
  // not. The Windows line loops over A~B.TXT* because the wildcard makes "for" hand over the names
  // really on disk. The comparison then drops longer matches, and also files that match only by
  // their short alias, whose long name is not A~B.TXT. It needs no test for the new name, since
  // "ren" refuses a name that is taken. The repeated entry repeats its lines, which do nothing the
  // second time.
  for (const auto& line :
       {"%DOSONLY% if exist A~B.TXT if not exist A_B.TXT Rename A~B.TXT A_B.TXT",
        "if \"%OS%\"==\"Windows_NT\" for %%j in (A~B.TXT*) do if /i \"%%j\"==\"A~B.TXT\" "
        "ren \"%%j\" \"A_B.TXT\"",
        "%DOSONLY% if exist A!B.TXT if not exist A_0.TXT Rename A!B.TXT A_0.TXT",
        "if \"%OS%\"==\"Windows_NT\" for %%j in (A!B.TXT*) do if /i \"%%j\"==\"A!B.TXT\" "
        "ren \"%%j\" \"A_0.TXT\"",
        "%DOSONLY% if exist A~B.TXT if not exist A_B.TXT Rename A~B.TXT A_B.TXT",
        "if \"%OS%\"==\"Windows_NT\" for %%j in (A~B.TXT*) do if /i \"%%j\"==\"A~B.TXT\" "
        "ren \"%%j\" \"A_B.TXT\""}) {
    batch.push_back(line);
  }
  EXPECT_EQ(written.batch, linesOf(batch));
  EXPECT_EQ(written.report, "");
  // Counts the one name that got a number, A!B.TXT. The repeated A~B.TXT does not add to it.
  EXPECT_NE(written.screen.find("Names Made Unique = 1\n"), std::string::npos);
  EXPECT_NE(written.screen.find("Left Out, see Rname.txt = 0\n"), std::string::npos);
}

TEST(RenameBatchSafety, EntriesLeftOutAreCountedAndReported) {
  const Written written = runNamefitOn(
      {"A&B.TXT 1", "A+B.TXT 2", "NUL.~XT 3", "LONGNAME~.ZIP 4", "OK~ 5", "A/B~.TXT 6"});
  // Being left out of the batch does not keep an entry from being folded in the converted listing:
  // all six lines carry their new names. A+B.TXT becomes A_0.TXT because A&B.TXT took A_B.TXT
  // first.
  EXPECT_EQ(written.converted, linesOf({"A_B.TXT 1", "A_0.TXT 2", "NUL._XT 3", "LONGNAME_.ZIP 4",
                                        "OK_ 5", "A_B_.TXT 6"}));
  // Only a name no file can bear is left out of the rename script too.
  EXPECT_EQ(written.report,
            linesOf({"A&B.TXT       A_B.TXT       the old name holds \"&\", an operator "
                     "of the Windows command interpreter; RNAME.SH renames it",
                     "A+B.TXT       A_0.TXT       the old name holds \"+\", which no DOS "
                     "name may hold; RNAME.SH renames it",
                     "NUL.~XT       NUL._XT       the old name is a device name; RNAME.SH "
                     "renames it",
                     "LONGNAME~.ZIP LONGNAME_.ZIP the old name has more than 8 "
                     "characters before its dot; RNAME.SH renames it",
                     "A/B~.TXT      A_B_.TXT      the old name holds \"/\", which no file "
                     "name may hold"}));
  // The two counts overlap. A+B.TXT is counted here for its number and again below as left out,
  // and of the six entries only OK~ reaches the batch.
  EXPECT_NE(written.screen.find("Names Made Unique = 1\n"), std::string::npos);
  EXPECT_NE(written.screen.find("Left Out, see Rname.txt = 5\n"), std::string::npos);
}

TEST(RenameBatchSafety, NumberedNamesAreNoDevicesAndNoFileIsNamedTwice) {
  // The report's reason when numbering fails. With one character before the dot, _.T and 0.T to
  // 9.T serve eleven names, so the twelfth, (.T, keeps its old name in the listing.
  const std::string noNameFree = "every unique name of the new name's form is taken";
  struct Case {
    const char* name;
    std::vector<std::string> listing;
    std::vector<std::string> converted;
    std::vector<std::string> report;
    // Entries given a number. For the COM names these are COM0.ZIP and CO10.ZIP: COM1 to COM9 are
    // device names, so the number after 0 is 10, which takes one more character of the name.
    int madeUnique;
    // Counted by entry, not by name: (.T is listed twice and counts as 2.
    int leftOut;
  } cases[] = {
      // clang-format off
      {"a form whose numbers run out: 0 to 9, then the old name stays",
       {"~.T x", "!.T x", "@.T x", "#.T x", "$.T x", "%.T x", "`.T x", "'.T x", "-.T x",
        "{.T x", "}.T x", "(.T x", "(.T again"},
       {"_.T x", "0.T x", "1.T x", "2.T x", "3.T x", "4.T x", "5.T x", "6.T x", "7.T x",
        "8.T x", "9.T x", "(.T x", "(.T again"},
       {"(.T" + std::string(11, ' ') + "_.T" + std::string(11, ' ') + noNameFree,
        "(.T" + std::string(11, ' ') + "_.T" + std::string(11, ' ') + noNameFree},
       10, 2},
      {"COM~.ZIP beside COM!.ZIP makes no COM1.ZIP",
       {"COM~.ZIP 1", "COM!.ZIP 2", "COM@.ZIP 3"},
       {"COM_.ZIP 1", "COM0.ZIP 2", "CO10.ZIP 3"}, {}, 2, 0},
      {"LPT! beside LPT_ makes no LPT1", {"LPT! 1", "LPT_ 2", "lpt~ 3"},
       {"LPT0 1", "LPT_ 2", "lp10 3"}, {}, 2, 0},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Written written = runNamefitOn(c.listing);
    EXPECT_EQ(written.converted, linesOf(c.converted));
    EXPECT_EQ(written.report, c.report.empty() ? "" : linesOf(c.report));
    EXPECT_NE(written.screen.find("Names Made Unique = " + std::to_string(c.madeUnique) + "\n"),
              std::string::npos);
    EXPECT_NE(written.screen.find("Left Out, see Rname.txt = " + std::to_string(c.leftOut) + "\n"),
              std::string::npos);
    // Whatever the case: one name, one file (letter case aside).
    std::map<std::string, std::string> fileOf;
    // Pairs line i of the listing with line i of the expected conversion, so the two lists of a
    // case must be equally long. The first word of each line is its name.
    for (std::size_t i = 0; i < c.listing.size(); ++i) {
      const std::string oldName = upperCaseLetters(c.listing[i].substr(0, c.listing[i].find(' ')));
      const std::string newName =
          upperCaseLetters(c.converted[i].substr(0, c.converted[i].find(' ')));
      // When the new name is already in the map, emplace leaves the stored old name and returns
      // its place. A repeated entry then finds its own old name and passes, while a different old
      // name under the same new one fails.
      const auto [place, added] = fileOf.emplace(newName, oldName);
      EXPECT_EQ(place->second, oldName) << newName << " names two files";
    }
  }
}

/// One folder a scenario, each with its files and its batch, and one batch
/// that calls them all, so that an interpreter starts once a run.
struct ScenarioFolders {
  ScratchDirectory disk;
  // Points into the static table of scenarios(), so nothing is copied and the pointers outlive
  // this object.
  std::vector<std::pair<const Scenario*, std::string>> folders;

  ScenarioFolders() {
    std::string callAll;
    for (const Scenario& scenario : scenarios()) {
      if (!scenario.onDisk) continue;
      // Numbered by the folders made so far, so scenarios passed over leave no gap, and each
      // folder name is short enough for DOS.
      const std::string folder = "S" + std::to_string(folders.size() + 1);
      std::filesystem::create_directory(disk.path() / folder);
      for (const auto& [name, content] : scenario.before) disk.write(folder + "/" + name, content);
      // NAMEFIT runs in a directory of its own and only its batch is put here. RNAME.BAT is then
      // the one file to take away before comparing.
      disk.write(folder + "/RNAME.BAT", runNamefitOn(scenario.listing).batch);
      // Without "call", control would not come back to ALL.BAT after the first RNAME.BAT. The "cd
      // .." returns to the top, since the next folder is named relative to it.
      callAll += "cd " + folder + "\r\ncall RNAME.BAT\r\ncd ..\r\n";
      folders.emplace_back(&scenario, folder);
    }
    disk.write("ALL.BAT", callAll);
  }

  /// Each scenario's files are what it must leave; names compared without
  /// regard to case where the interpreter gives new names its own case.
  void expectEveryScenarioDone(bool anyCase, const std::string& output) const {
    // Applied to both sides of the comparison, so the expected names lose their case together with
    // the ones found.
    const auto keyed = [anyCase](const Files& files) {
      if (!anyCase) return files;
      Files upper;
      for (const auto& [name, content] : files) {
        std::string key = name;
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF.
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        upper[key] = content;
      }
      return upper;
    };
    for (const auto& [scenario, folder] : folders) {
      SCOPED_TRACE(scenario->name);
      // Read from disk at each call, so the same check serves after the first run and after the
      // second.
      Files after = filesIn(disk.path() / folder);
      after.erase("RNAME.BAT");
      EXPECT_EQ(keyed(after), keyed(scenario->after)) << output;
    }
  }
};

TEST(RenameBatchSafety, WineCmdCarriesOutEveryScenarioWithoutLoss) {
  std::string whyNot;
  if (!wineCmdAvailable(&whyNot)) GTEST_SKIP() << whyNot;
  // Set up once for both runs: the second must meet the files as the first left them, with the
  // same batches.
  const ScenarioFolders scenarioFolders;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const WineRun done = runUnderWineCmd(scenarioFolders.disk.path(), "ALL.BAT");
    EXPECT_EQ(done.exitCode, 0) << done.output;
    scenarioFolders.expectEveryScenarioDone(false, done.output);
  }
}

TEST(RenameBatchSafety, DosboxCarriesOutEveryScenarioWithoutLoss) {
  std::string whyNot;
  if (!dosboxAvailable(&whyNot)) GTEST_SKIP() << whyNot;
  const ScenarioFolders scenarioFolders;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    // Stops the test on failure, because folders no interpreter has worked on would only add a
    // misleading mismatch for each scenario.
    ASSERT_TRUE(runUnderDosbox(scenarioFolders.disk.path(), "ALL.BAT"));
    // DOS names are upper case: DOSBox creates each new name so.
    scenarioFolders.expectEveryScenarioDone(true, "");
  }
}

TEST(RenameBatchSafety, MemoryGrowsByAtMost24BytesAListedName) {
  if (const char* why = whyMemoryBoundCannotHold()) GTEST_SKIP() << why;
  // Every second name folds onto the one before it and is made unique, so
  // that every name is kept.
  const long names = 600000;
  std::string listing;
  listing.reserve(static_cast<std::size_t>(names) * 20);
  for (long i = 0; i < names; ++i) {
    // Entries 0 and 1 are F~0X.ZIP and F!0X.ZIP, which both fold to F_0X.ZIP. A line has at most
    // 19 bytes, so the 20 reserved for each name suffice.
    listing += (i % 2 == 0 ? "F~" : "F!") + std::to_string(i / 2) + "X.ZIP 1 x\r\n";
  }
  ScratchDirectory directory;
  directory.write("BIG.DIR", listing);
  // 16 MiB for the program itself plus 24 bytes a name: 16,777,216 + 14,400,000 = 31,177,216
  // bytes.
  const long budget = 16L * 1024 * 1024 + 24 * names;
  const ProgramResult within = runWithinMemory(directory, "namefit", "BIG.DIR\r", budget);
  EXPECT_EQ(within.exitCode, 0);
  EXPECT_NE(within.output.find("Directory Processed ........."), std::string::npos)
      << within.output.substr(within.output.size() > 300 ? within.output.size() - 300 : 0);
  // The bound has teeth: the names alone need 16 bytes each.
  const ProgramResult starved =
      runWithinMemory(directory, "namefit", "BIG.DIR\r", 8L * 1024 * 1024 + 4 * names);
  // With 8 MiB and 4 bytes a name, 10,788,608 bytes in all, the run must not reach its normal end.
  // How it ends instead is left open, so the exit code is not checked. If this run did finish, the
  // limit would not be taking effect and the pass above would prove nothing.
  EXPECT_EQ(starved.output.find("Directory Processed ........."), std::string::npos);
}

}  // namespace
}  // namespace bbs::testing
