#include "catform/final_pass.h"

#include <string>

#include <gtest/gtest.h>

namespace bbs::catform {
namespace {

TEST(FinalPass, KeepsLinesWithoutTwoBlanksBeforeTheSystemTag) {
  struct Case {
    const char* name;
    std::string line;
    bool kept;
  } cases[] = {
      {"an entry line", "A.ZIP A.ZIP 'System' Archive", true},
      {"an entry made from an indented line", "  'System' Archive", false},
      {"three blanks hold two", "X   'System' ", false},
      {"one blank only", "X 'System'", true},
      {"at the very end", "FOO.ZIP FOO.ZIP  'System'", false},
      {"the tag without its closing apostrophe", "  'System", true},
      {"a first tag with one blank, a later with two",
       "A 'System' then  'System'", false},
      {"apostrophes around the tag", "A ''System'' B", true},
      {"a blank and an apostrophe before the tag", " ''System'", true},
      {"an extended line", "!>More on archive 1", true},
      {"the empty line", "", true},
      {"the pattern alone", "  'System'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keepsLine(c.line), c.kept);
    EXPECT_EQ(keepsLine(c.line), c.line.find(dropPattern) == std::string::npos);
  }
}

}  // namespace
}  // namespace bbs::catform
