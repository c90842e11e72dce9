// The model of the batch interpreters that the rename-batch tests rely on:
// it must carry out what both interpreters do and refuse what either could
// misread.
#include "tests/support/batch_interpreter.h"
#include "tests/support/program_run.h"

#include <gtest/gtest.h>

namespace bbs::testing {
namespace {

// Runs short batch texts through runBatch on a BatchDirectory filled with names and contents, then
// compares the files left behind with those expected. The dialect argument decides whether a text
// is read as DOS or as the Windows interpreter reads it. A run reports refused lines apart from
// commands that were tried and failed, and the tests rely on that difference. As runBatch changes
// the directory it is given, each run that needs a known start gets a fresh one. The contents act
// as tags that show which file ended up under which name.
TEST(BatchInterpreter, RenamesDeletesAndTests) {
  BatchDirectory directory(Files{
      {"A~B.TXT", "1"}, {"C_D.TXT", "2"}, {"C~D.TXT", "3"}, {"P%Q.TXT", "4"}, {"old.txt", "5"}});
  // A doubled percent sign stands for one, so P%%Q.TXT names P%Q.TXT, and OLD.TXT finds old.txt
  // because case is ignored.
  const BatchRun run = runBatch(
      "if exist A~B.TXT if not exist A_B.TXT Rename A~B.TXT A_B.TXT\r\n"
      "if exist C~D.TXT if not exist C_D.TXT Rename C~D.TXT C_D.TXT\r\n"
      "if exist P%%Q.TXT if not exist P_Q.TXT Rename P%%Q.TXT P_Q.TXT\r\n"
      "rename OLD.TXT NEW.TXT\r\n"
      "Rename MISSING.TXT OTHER.TXT\r\n"
      "ren NEW.TXT A_B.TXT\r\n"
      "del C_D.TXT\r\n"
      "if \"%OS%\"==\"Windows_NT\" setlocal disabledelayedexpansion\r\n",
      directory, BatchDialect::Dos);
  EXPECT_TRUE(run.refused.empty()) << run.refused[0];
  // The three are A~B.TXT, P%Q.TXT and old.txt. A guard that does not hold counts neither as a
  // rename nor as a failure.
  EXPECT_EQ(run.renames, 3);
  EXPECT_EQ(run.deletes, 1);
  EXPECT_EQ(run.failures.size(), 2u);  // MISSING.TXT, and A_B.TXT taken
  // C~D.TXT keeps its name because C_D.TXT still existed when its guard was tested; the del comes
  // later in the batch.
  EXPECT_EQ(directory.files(),
            (Files{{"A_B.TXT", "1"}, {"C~D.TXT", "3"}, {"P_Q.TXT", "4"}, {"NEW.TXT", "5"}}));
}

// The two conditions are opposites, so one line renames A in each dialect and the new name tells
// which: C under DOS, B under cmd.
TEST(BatchInterpreter, OnlyTheWindowsInterpreterSeesItsName) {
  const std::string batch =
      "if \"%OS%\"==\"Windows_NT\" rename A B\r\n"
      "if not \"%OS%\"==\"Windows_NT\" rename A C\r\n";
  BatchDirectory dos(Files{{"A", "x"}});
  BatchDirectory cmd(Files{{"A", "x"}});
  runBatch(batch, dos, BatchDialect::Dos);
  runBatch(batch, cmd, BatchDialect::WindowsCmd);
  EXPECT_EQ(dos.files(), (Files{{"C", "x"}}));
  EXPECT_EQ(cmd.files(), (Files{{"B", "x"}}));
  BatchDirectory any;
  // Without the %OS% guard, setlocal under DOS counts as a failed command, not as a refused line.
  EXPECT_EQ(
      runBatch("setlocal disabledelayedexpansion\r\n", any, BatchDialect::Dos).failures.size(), 1u);
}

// A rename that DOS carries out and cmd reads as a remark, and one that cmd
// carries out in a loop and DOS passes over.
const char* const kTwoDialectBatch =
    "if \"%OS%\"==\"Windows_NT\" set SKIP=REM\r\n"
    "%SKIP% if exist P%%Q.TXT Rename P%%Q.TXT DOS.TXT\r\n"
    "if \"%OS%\"==\"Windows_NT\" for %%j in (P?Q*) do if /i \"%%j\"==\"p%%q.txt\" ren \"%%j\" "
    "\"CMD.TXT\"\r\n"
    "%SKIP% Rename my(1).zip my_1_.zip\r\n";

// SKIP is set only under cmd, where %SKIP% turns the line into a REM; under DOS it expands to
// nothing and the rename runs.
TEST(BatchInterpreter, CmdLoopsAndRemarksWhereDosRenames) {
  const Files before = {{"P%Q.TXT", "p"}, {"PXQ.TXT", "x"}, {"my(1).zip", "m"}};
  BatchDirectory dos(before);
  const BatchRun dosRun = runBatch(kTwoDialectBatch, dos, BatchDialect::Dos);
  EXPECT_TRUE(dosRun.refused.empty()) << dosRun.refused.front();
  EXPECT_EQ(dos.files(), (Files{{"DOS.TXT", "p"}, {"PXQ.TXT", "x"}, {"my_1_.zip", "m"}}));
  BatchDirectory cmd(before);
  const BatchRun cmdRun = runBatch(kTwoDialectBatch, cmd, BatchDialect::WindowsCmd);
  EXPECT_TRUE(cmdRun.refused.empty()) << cmdRun.refused.front();
  // The loop sees both files the pattern matches and renames the one named.
  EXPECT_EQ(cmd.files(), (Files{{"CMD.TXT", "p"}, {"PXQ.TXT", "x"}, {"my(1).zip", "m"}}));
}

TEST(BatchInterpreter, CmdReadsTheLoopVariableInsideAName) {
  // The name "%j" is read as the loop's variable, as cmd reads it, so the
  // test holds for whichever file the loop finds first.
  BatchDirectory directory(Files{{"%j", "wanted"}, {"!J", "other"}});
  runBatch("for %%j in (?j*) do if /i \"%%j\"==\"%%j\" ren \"%%j\" \"_J\"\r\n", directory,
           BatchDialect::WindowsCmd);
  // Both sides of the comparison become the current file's name, so it also holds for "!J". Read
  // literally, it would have picked only the file named "%j"; the content "other" under _J shows
  // which one moved.
  EXPECT_EQ(directory.files(), (Files{{"%j", "wanted"}, {"_J", "other"}}));
}

TEST(BatchInterpreter, RefusesLinesThatCouldBeMisread) {
  struct Case {
    const char* name;
    // Held without its line end, which the loops below append.
    std::string line;
  } cases[] = {
      {"single percent", "rename A%B A_B"},
      {"variable", "rename %PATH% A_B"},
      {"pipe", "rename A|B A_B"},
      {"redirection", "rename A>B A_B"},
      {"input redirection", "rename A<B A_B"},
      {"ampersand", "rename A&B A_B"},
      {"caret", "rename A^B A_B"},
      {"quote", "rename \"A B\" A_B"},
      {"wildcard", "rename *.TXT A_B"},
      {"question mark", "rename A?B A_B"},
      {"drive", "rename C:A A_B"},
      {"path", "rename ..\\A A_B"},
      {"switch", "rename A/B A_B"},
      {"comma", "rename A,B A_B"},
      {"semicolon", "rename A;B A_B"},
      {"equals", "rename A=B A_B"},
      {"tab", "rename A\tB A_B"},
      {"control code", "rename A\x01 A_B"},
      {"plus is not a DOS name", "rename A+B A_B"},
      {"bracket is not a DOS name", "rename A[1] A_1_"},
      {"too long", "rename ABCDEFGHI A_B"},
      {"device", "rename NUL.TXT A_B"},
      {"device as target", "rename A_B COM1"},
      {"parenthesis inside an if", "if exist A(1) rename A(1) A_1_"},
      {"rename with one name", "rename A"},
      {"rename with three names", "rename A B C"},
      {"unknown command", "copy A B"},
      {"echo", "echo A"},
      {"if without a command", "if exist A"},
      {"unknown test", "if errorlevel 1 del A"},
      {"longer than DOS reads", "rename A A_B" + std::string(120, ' ')},
      {"blanks between the names of a rename", "rename A   A_C"},
      {"a variable the batch does not set", "if \"%PROMPT%\"==\"\" rename A A_C"},
      {"parenthesis in a for's command", "for %j in (A*) do rename A(1) A_1_"},
      {"a for modifier", "for %j in (A*) do rename %~nxj A_C"},
      {"quoted name with a blank", "rename \"A B\" A_C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A_B already exists, so a plain rename of A to A_B would fail and leave the files alone too;
    // only the refusal count tells the two apart.
    BatchDirectory directory(Files{{"A", "a"}, {"A_B", "b"}});
    const BatchRun run = runBatch(c.line + "\r\n", directory, BatchDialect::WindowsCmd);
    EXPECT_EQ(run.refused.size(), 1u);
    EXPECT_EQ(directory.files(), (Files{{"A", "a"}, {"A_B", "b"}}));
  }
  // What only cmd knows, carried out by DOS.
  const Case dosCases[] = {
      {"quoted name", "rename \"A\" A_C"},
      {"if /i", "if /i \"A\"==\"a\" rename A A_C"},
      {"for", "for %j in (A*) do rename %j A_C"},
  };
  // These lines aim at the free name A_C, so a rename carried out by mistake would show in the
  // directory.
  for (const auto& c : dosCases) {
    SCOPED_TRACE(std::string("DOS: ") + c.name);
    BatchDirectory directory(Files{{"A", "a"}});
    const BatchRun run = runBatch(c.line + "\r\n", directory, BatchDialect::Dos);
    EXPECT_EQ(run.refused.size(), 1u);
    EXPECT_EQ(directory.files(), (Files{{"A", "a"}}));
  }
  // The counterpart to the refused parentheses: outside an if or a for, cmd takes them as part of
  // a name.
  BatchDirectory directory(Files{{"my(1).zip", "z"}});
  EXPECT_TRUE(runBatch("Rename my(1).zip my_1_.zip\r\n", directory, BatchDialect::WindowsCmd)
                  .refused.empty());
  EXPECT_EQ(directory.files(), (Files{{"my_1_.zip", "z"}}));
}

}  // namespace
}  // namespace bbs::testing
