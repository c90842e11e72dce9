/*
 * Checks the text that renameScriptLine and scriptEntryFault return for fixed name pairs, without
 * opening a channel or running a shell.
 */
#include "namefit/rename_script.h"

#include <gtest/gtest.h>

namespace bbs::namefit {
namespace {

TEST(RenameScript, EntryLinesQuoteEveryNameAndAddTheUtf8Spelling) {
  struct Case {
    const char* name;
    // The expected lines are C++ literals, so each backslash of the script is doubled here. In the
    // last case byte 0x82 is octal 202, and its UTF-8 bytes 0xC3 0xA9 are 303 and 251.
    Text oldName, newName, line;
  } cases[] = {
      {"plain", "A~B.TXT", "A_B.TXT", "r 'A~B.TXT' 'A_B.TXT'\n"},
      {"a quote ends, is escaped, and the quoting goes on", "IT'S~", "IT_S_",
       "r 'IT'\\''S~' 'IT_S_'\n"},
      {"shell operators stay inside the quotes", "A;B&C|D", "A;B_C|D", "r 'A;B&C|D' 'A;B_C|D'\n"},
      {"code page 437 bytes, then their UTF-8 spelling, all in octal", "CAF\x82\\~", "CAF\x82\\_",
       "r8 'CAF\\0202\\\\~' 'CAF\\0202\\\\_' 'CAF\\0303\\0251\\\\~' "
       "'CAF\\0303\\0251\\\\_'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(renameScriptLine(c.oldName, c.newName), c.line);
  }
}

TEST(RenameScript, NamesNoFileCanBearAreLeftOut) {
  EXPECT_EQ(scriptEntryFault("A~B.TXT", "A_B.TXT"), "");
  EXPECT_EQ(scriptEntryFault("A&B+C.TXT", "A_B+C.TXT"), "");
  EXPECT_EQ(scriptEntryFault("A/B~", "A_B_"),
            "the old name holds \"/\", which no file name may hold");
  // Both names hold the tab, yet the fault tells of the old one.
  EXPECT_EQ(scriptEntryFault("A\tB~", "A\tB_"), "the old name holds the control character 9");
  // The length 4 keeps the bytes from the zero on, where a C string would end.
  EXPECT_EQ(scriptEntryFault(Text("A\0B~", 4), Text("A\0B_", 4)),
            "the old name holds the control character 0");
  EXPECT_EQ(scriptEntryFault("A~\x7f", "A_\x7f"), "the old name holds the control character 127");
}

}  // namespace
}  // namespace bbs::namefit
