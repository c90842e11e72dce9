/*
 * Tests the change list in two steps: hand-written entry lines go through the parser alone, then
 * names go through the writer, a file held in memory and the parser again. The second step
 * compares names rather than the bytes between them. Its hard cases are line feeds and carriage
 * returns, which can blur where one entry ends.
 */
#include "namefit/change_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/files/text_channel.h"
#include "tests/support/memory_file_system.h"

namespace bbs::namefit {
namespace {

TEST(ParseChangeEntry, ReadsBothNamesWholeByTheirZones) {
  const struct {
    const char* name;
    std::string entryLine;
    std::string oldName;
    std::string newName;
  } cases[] = {
      {"9-character name", "ABC~D.ZIP     ABC_D.ZIP", "ABC~D.ZIP", "ABC_D.ZIP"},
      {"13-character name", "ABCDEFGH~.ZIP ABCDEFGH_.ZIP", "ABCDEFGH~.ZIP", "ABCDEFGH_.ZIP"},
      {"14-character name, new name at column 29", "ABCDEFGH~J.ZIP              ABCDEFGH_J.ZIP",
       "ABCDEFGH~J.ZIP", "ABCDEFGH_J.ZIP"},
      {"empty names", std::string(14, ' '), "", ""},
      {"a tab takes no column, so the zone has one blank more", "A\tB            A\tB", "A\tB",
       "A\tB"},
      {"14 characters with a tab: the new name starts at column 16",
       "ABCDEFGHIJK\tMN ABCDEFGHIJK\tMN", "ABCDEFGHIJK\tMN", "ABCDEFGHIJK\tMN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ChangeEntry entry = parseChangeEntry(c.entryLine);
    EXPECT_EQ(entry.oldName, c.oldName);
    // Column 15 may still be a blank of the zone: in the tab cases the new name starts at column
    // 16 and comes back whole only because its leading blanks are trimmed.
    EXPECT_EQ(entry.newName, c.newName);
  }
}

TEST(ChangeList, EveryEntryWrittenReadsBackWhole) {
  // Names as the listing's lines give them: a line read keeps line feeds,
  // and a carriage return right after them.
  using Names = std::pair<std::string, std::string>;
  const struct {
    const char* name;
    std::vector<Names> entries;
  } cases[] = {
      {"plain names", {{"A~B.ZIP", "A_B.ZIP"}, {"C.TXT", "C.TXT"}}},
      {"a name ending in a line feed, then another entry",
       {{"kA\n", "kA\n"}, {"B-C.ZIP", "B_C.ZIP"}}},
      {"a line feed and a carriage return inside", {{"A\n\rB", "A\n\rB"}, {"X", "X"}}},
      {"ending in a line feed and a carriage return", {{"A\n\r", "A\n\r"}, {"X", "X"}}},
      {"fourteen line feeds", {{std::string(14, '\n'), std::string(14, '\n')}, {"X", "X"}}},
      {"no unique name free", {{"A\n", ""}, {"X", "X"}}},
      {"an empty name", {{"", ""}, {"X", "X"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own file system and channel table, so no entry of an earlier case can be
    // read.
    MemoryFileSystem files;
    ChannelTable channels(files);
    channels.openForOutput(kChangeListChannel, kChangeListName);
    for (const auto& [oldName, newName] : c.entries) {
      writeChangeEntry(channels, oldName, newName);
    }
    // The same file is read next, so the writing channel is closed before channel 1 opens it.
    channels.closeChannel(kChangeListChannel);
    channels.openForInput(1, kChangeListName);
    for (const auto& [oldName, newName] : c.entries) {
      ASSERT_FALSE(channels.atEnd(1));
      const ChangeEntry entry = parseChangeEntry(channels.readLine(1));
      EXPECT_EQ(entry.oldName, oldName);
      // For "kA\n" the writer puts a blank before the line end; trimming takes off that blank but
      // must leave the line feed, which belongs to the name.
      EXPECT_EQ(entry.newName, newName);
    }
    // An entry split in two would leave a line unread here.
    EXPECT_TRUE(channels.atEnd(1));
  }
}

}  // namespace
}  // namespace bbs::namefit
