#include "namefit/change_list.h"

#include <gtest/gtest.h>

#include <string>

namespace bbs::namefit {
namespace {

TEST(ParseChangeEntry, ReadsBothNamesWholeByTheirZones) {
  const struct {
    const char* name;
    std::string entryLine;
    std::string oldName;
    std::string newName;
  } cases[] = {
      {"9-character name", "ABC~D.ZIP     ABC_D.ZIP", "ABC~D.ZIP",
       "ABC_D.ZIP"},
      {"13-character name", "ABCDEFGH~.ZIP ABCDEFGH_.ZIP", "ABCDEFGH~.ZIP",
       "ABCDEFGH_.ZIP"},
      {"14-character name, new name at column 29",
       "ABCDEFGH~J.ZIP              ABCDEFGH_J.ZIP", "ABCDEFGH~J.ZIP",
       "ABCDEFGH_J.ZIP"},
      {"empty names", std::string(14, ' '), "", ""},
      {"a tab takes no column, so the zone has one blank more",
       "A\tB            A\tB", "A\tB", "A\tB"},
      {"14 characters with a tab: the new name starts at column 16",
       "ABCDEFGHIJK\tMN ABCDEFGHIJK\tMN", "ABCDEFGHIJK\tMN", "ABCDEFGHIJK\tMN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChangeEntry entry = parseChangeEntry(c.entryLine);
    EXPECT_EQ(entry.oldName, c.oldName);
    EXPECT_EQ(entry.newName, c.newName);
  }
}

}  // namespace
}  // namespace bbs::namefit
