/*
 * Checks the rename batch's text as plain strings: no batch file is written and no interpreter
 * runs. Each entry's pair of lines is compared character for character, then measured at the
 * longest names against the DOS line limit. The fault tests also fix the order in which the names
 * are checked, and the report tests the blanks between names.
 */
#include "namefit/batch_lines.h"

#include <gtest/gtest.h>

namespace bbs::namefit {
namespace {

// The loop's pattern may match too much, and the quoted comparison decides: P%Q.TXT is searched
// for as P?Q.TXT*, which also finds PXQ.TXT, but only a file whose own name equals P%Q.TXT is
// renamed.
TEST(BatchLines, EachEntryGivesADosLineAndACmdLine) {
  struct Case {
    const char* name;
    Text oldName, newName, dos, cmd;
  } cases[] = {
      {"plain names, one blank between them", "ABC~D.ZIP", "ABC_D.ZIP",
       "%DOSONLY% if exist ABC~D.ZIP if not exist ABC_D.ZIP Rename ABC~D.ZIP ABC_D.ZIP",
       "if \"%OS%\"==\"Windows_NT\" for %%j in (ABC~D.ZIP*) do if /i \"%%j\"==\"ABC~D.ZIP\" "
       "ren \"%%j\" \"ABC_D.ZIP\""},
      {"percent: doubled, and a wildcard in the pattern", "P%Q.TXT", "P_Q.TXT",
       "%DOSONLY% if exist P%%Q.TXT if not exist P_Q.TXT Rename P%%Q.TXT P_Q.TXT",
       "if \"%OS%\"==\"Windows_NT\" for %%j in (P?Q.TXT*) do if /i \"%%j\"==\"P%%Q.TXT\" "
       "ren \"%%j\" \"P_Q.TXT\""},
      {"parentheses: quoted for cmd, wildcards in the pattern", "my(1).zip", "my_1_.zip",
       "%DOSONLY% if exist my(1).zip if not exist my_1_.zip Rename my(1).zip my_1_.zip",
       "if \"%OS%\"==\"Windows_NT\" for %%j in (my?1?.zip*) do if /i \"%%j\"==\"my(1).zip\" "
       "ren \"%%j\" \"my_1_.zip\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = batchRenameLines(c.oldName, c.newName);
    EXPECT_EQ(lines[0], c.dos);
    EXPECT_EQ(lines[1], c.cmd);
  }
  // DOS reads at most 127 characters of a batch line: the longest names,
  // every "%" doubled, still fit, and so does every preamble line.
  for (const Text& line : batchRenameLines("%%%%%%%%.%%%", "________.___")) {
    // Eleven doubled "%" stretch the 12-character old name to 23, which gives 112 characters for
    // the DOS line and 117 for the cmd line.
    EXPECT_LE(line.size(), 127u) << line;
  }
  for (const Text& line : batchPreambleLines()) EXPECT_LE(line.size(), 127u) << line;
}

TEST(BatchLines, EntryFaultNamesTheNameAtFault) {
  EXPECT_EQ(batchEntryFault("A~B.TXT", "A_B.TXT"), "");
  EXPECT_EQ(batchEntryFault("A+B.TXT", "A_B.TXT"),
            "the old name holds \"+\", which no DOS name may hold");
  EXPECT_EQ(batchEntryFault("A&B.TXT", "A_B.TXT"),
            "the old name holds \"&\", an operator of the Windows command interpreter");
  EXPECT_EQ(batchEntryFault("LONGNAME~1.TXT", "LONGNAME_1.TXT"),
            "the old name has more than 8 characters before its dot");
  EXPECT_EQ(batchEntryFault("A~B.TXT", "A_B.T<T"),
            "the new name holds \"<\", which no DOS name may hold");
  EXPECT_EQ(batchEntryFault("CON~.TXT", "CON_.TXT"), "");
  // Both names are devices here, but the old one is tested first, so it alone is reported.
  EXPECT_EQ(batchEntryFault("NUL", "NUL"), "the old name is a device name");
  EXPECT_EQ(batchEntryFault("A%jB.TXT", "A_JB.TXT"),
            "the old name holds \"%j\", which the Windows command interpreter reads as a "
            "variable there");
}

TEST(BatchLines, LeftOutLinesKeepTheZones) {
  EXPECT_EQ(leftOutLine("A&B.TXT", "A_B.TXT", "why"),
            "A&B.TXT" + Text(7, ' ') + "A_B.TXT" + Text(7, ' ') + "why");
  EXPECT_EQ(leftOutLine("LONGNAME~.ZIP", "LONGNAME_.ZIP", "why"),
            "LONGNAME~.ZIP LONGNAME_.ZIP why");
  // A name that fills its zone still needs a separator: 14 - 14 % 14 is 14, so a whole zone of
  // blanks follows and the new name starts at column 29.
  EXPECT_EQ(leftOutLine("ABCDEFGH~J.ZIP", "ABCDEFGH_J.ZIP", "why"),
            "ABCDEFGH~J.ZIP" + Text(14, ' ') + "ABCDEFGH_J.ZIP" + Text(14, ' ') + "why");
}

}  // namespace
}  // namespace bbs::namefit
