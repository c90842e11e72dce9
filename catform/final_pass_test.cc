/*
 * Checks which work listing lines reach the DIR listing, and what is on screen when the copy
 * starts. One test calls keepsLine alone; the other runs a whole type 1 conversion, its channels
 * and recording display sharing one disk so that frames can be placed against the disk's log.
 */
#include "catform/final_pass.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "catform/conversion_run.h"
#include "console/program/program_end.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/recording_display.h"
#include "tests/support/test_console.h"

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
      {"a first tag with one blank, a later with two", "A 'System' then  'System'", false},
      {"apostrophes around the tag", "A ''System'' B", true},
      {"a blank and an apostrophe before the tag", " ''System'", true},
      {"an extended line", "!>More on archive 1", true},
      {"the empty line", "", true},
      {"the pattern alone", "  'System'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keepsLine(c.line), c.kept);
    // A plain search must agree with keepsLine's tail-first one: with two tags, the tag at 2
    // follows "A ", so the search goes on to 17, where two blanks precede it.
    EXPECT_EQ(keepsLine(c.line), c.line.find(kDropPattern) == std::string::npos);
  }
}

TEST(FinalPass, ShowsTheLastLineNumberBeforeTheCopyBegins) {
  MemoryFileSystem disk;
  disk.addFile("LIST.BBS", "A.ZIP 1 x\r\nB.ZIP 2 y\r\nC.ZIP 3 z\r\n");
  auto recording = std::make_unique<RecordingDisplay>(disk, 22);
  // Taken before the move below, which leaves the pointer null.
  const RecordingDisplay& display = *recording;
  ScreenConsole console(std::move(recording), std::make_unique<ScriptedKeyboard>(),
                        ScreenConsole::Options{});
  ChannelTable channels(disk);
  DirListingCounts counts;
  // runConversion never returns, as finishConversion ends the program; runProgram lets the checks
  // below be reached.
  runProgram(DialogueEnds{"CATFORM "}, console, channels, [&] {
    channels.openForInput(1, "LIST.BBS");
    channels.openForOutput(2, "temp.$$$");
    runConversion(1, console, channels, counts);
  });
  const std::size_t copyBegins = firstLogged(disk, "create", "NEW.DIR");
  ASSERT_LT(copyBegins, disk.log().size());
  // The label ends at the colon, so the blank before 3 comes from printNumber.
  EXPECT_TRUE(display.shownBefore(copyBegins, "Currently Converting Line Number  : 3"));
}

}  // namespace
}  // namespace bbs::catform
