/*
 * Checks the dialogue's rule for listing names, the output name derived from them, and which lines
 * count as markers that the fold passes over.
 */
#include "namefit/name_converter.h"

#include <gtest/gtest.h>

#include <string>

namespace bbs::namefit {
namespace {

// Positions count from 1: in "ABCDEFGH.DIR" the dot is at 9 and the reply is refused, though its
// 12 characters would fit.
TEST(ListingName, AcceptsOneToTwelveCharactersWithTheFirstDotInPositionsOneToEight) {
  const struct {
    const char* reply;
    bool accepted;
    const char* convertedName;  // for accepted replies
  } cases[] = {
      {"LIST.DIR", true, "LIST.NEW"},
      {"list.dir", true, "list.NEW"},
      {"ABCDEFG.DIR", true, "ABCDEFG.NEW"},
      {"ABCDEFG.ABCD", true, "ABCDEFG.NEW"},
      {"ABCDEFGH.DIR", false, ""},
      {".DIR", true, ".NEW"},
      {"A.B.C", true, "A.NEW"},
      {"LIST.NEW", true, "LIST.NEW"},
      {"", false, ""},
      {"LISTDIR", false, ""},
      {"ABCDEFGHI.DI", false, ""},
      {"ABCDEFG.DIRXX", false, ""},
      {"ABCDEFG.ABCDE", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(isAcceptableListingName(c.reply), c.accepted);
    // convertedListingName takes what stands before the first dot, so it needs a reply that has
    // one; refused replies are not passed to it.
    if (c.accepted) {
      EXPECT_EQ(convertedListingName(c.reply), c.convertedName);
    }
  }
}

// The two characters of "!>" must be adjacent, whereas a semicolon counts anywhere in the line
// head.
TEST(MarkerLine, HoldsABangArrowOrASemicolonWithinTheLineHead) {
  EXPECT_TRUE(isMarkerLine("!>extended text"));
  EXPECT_TRUE(isMarkerLine("FILE.ZIP 123 text; more"));
  EXPECT_TRUE(isMarkerLine("; comment"));
  EXPECT_FALSE(isMarkerLine("FILE.ZIP 123 ! > text"));
  EXPECT_FALSE(isMarkerLine(""));
}

}  // namespace
}  // namespace bbs::namefit
