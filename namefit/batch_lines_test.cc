#include "namefit/batch_lines.h"

#include <gtest/gtest.h>

namespace bbs::namefit {
namespace {

TEST(BatchLines, GuardedRenameKeepsItsLayout) {
  struct Case {
    const char* name;
    Text oldName, newName, line;
  } cases[] = {
      {"seven-character old name: new name in the third zone", "ABC~D.ZIP", "ABC_D.ZIP",
       "if exist ABC~D.ZIP if not exist ABC_D.ZIP Rename ABC~D.ZIP" + Text(12, ' ') + "ABC_D.ZIP"},
      {"short old name: new name in the second zone", "A~.ZIP", "A_.ZIP",
       "if exist A~.ZIP if not exist A_.ZIP Rename A~.ZIP A_.ZIP"},
      {"percent doubled everywhere", "P%Q.TXT", "P_Q.TXT",
       "if exist P%%Q.TXT if not exist P_Q.TXT Rename P%%Q.TXT" + Text(13, ' ') + "P_Q.TXT"},
      {"parentheses: no tests", "my(1).zip", "my_1_.zip", "Rename my(1).zip" + Text(12, ' ') + "my_1_.zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(batchRenameLine(c.oldName, c.newName), c.line);
  }
  EXPECT_EQ(batchPreamble(), "if \"%OS%\"==\"Windows_NT\" setlocal disabledelayedexpansion");
  // DOS reads at most 127 characters of a batch line: the longest names,
  // every "%" doubled, still fit.
  EXPECT_LE(batchRenameLine("%%%%%%%%.%%%", "________.___").size(), 127u);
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
  EXPECT_EQ(batchEntryFault("NUL", "NUL"), "the old name is a device name");
}

TEST(BatchLines, LeftOutLinesKeepTheZones) {
  EXPECT_EQ(leftOutLine("A&B.TXT", "A_B.TXT", "why"),
            "A&B.TXT" + Text(7, ' ') + "A_B.TXT" + Text(7, ' ') + "why");
  EXPECT_EQ(leftOutLine("LONGNAME~.ZIP", "LONGNAME_.ZIP", "why"),
            "LONGNAME~.ZIP LONGNAME_.ZIP why");
  EXPECT_EQ(leftOutLine("ABCDEFGH~J.ZIP", "ABCDEFGH_J.ZIP", "why"),
            "ABCDEFGH~J.ZIP" + Text(14, ' ') + "ABCDEFGH_J.ZIP" + Text(14, ' ') + "why");
}

}  // namespace
}  // namespace bbs::namefit
