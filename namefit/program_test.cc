#include "namefit/program.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/memory_file_system.h"
#include "console/program_end.h"
#include "tests/support/test_console.h"
#include "console/files/text_channel.h"
#include "tests/support/recording_display.h"

namespace bbs::namefit {
namespace {

/// One run of NAMEFIT over an in-memory disk and a screen model.
struct NamefitRun {
  MemoryFileSystem files;
  TestConsole console;
  ChannelTable channels{files};
  int exitCode = -1;

  explicit NamefitRun(const std::string& keys) : console(keys) {}

  void start() {
    exitCode = runProgram("NAMEFIT ", console, channels,
                          [this] { runDialogue(console, channels); });
  }

  /// The row's text with its trailing blanks removed.
  std::string row(int number) const {
    return textTrimRight(console.screen().rowText(number));
  }
};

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
    if (c.accepted) {
      EXPECT_EQ(convertedListingName(c.reply), c.convertedName);
    }
  }
}

TEST(MarkerLine, HoldsABangArrowOrASemicolonWithinTheLineHead) {
  EXPECT_TRUE(isMarkerLine("!>extended text"));
  EXPECT_TRUE(isMarkerLine("FILE.ZIP 123 text; more"));
  EXPECT_TRUE(isMarkerLine("; comment"));
  EXPECT_FALSE(isMarkerLine("FILE.ZIP 123 ! > text"));
  EXPECT_FALSE(isMarkerLine(""));
}

TEST(NamefitDialogue, ShowsTheDialogueTheCountersAndBothBarsOnTheirRows) {
  NamefitRun run("LISTDIR\rLIST.DIR\r");
  run.files.addFile("LIST.DIR",
                    "ABC~D.ZIP 1024 Text\r\n!>extended\r\nREADME.TXT 1\r\n"
                    "NOBLANKINFIRST15COLUMNS\r\nA~B 7\r\n");
  run.start();

  EXPECT_EQ(run.exitCode, 0);
  const std::string block(1, static_cast<char>(221));
  EXPECT_EQ(run.row(9), "Name of input List   <Eg: FNAME.EXT> ? LIST.DIR");
  EXPECT_EQ(run.row(10), "This program will create a file named: LIST.NEW");
  EXPECT_EQ(run.row(13), std::string(20, ' ') + "Lines Processed = 5");
  EXPECT_EQ(run.row(14), std::string(15, ' ') + "Characters Converted = 2");
  // 10 + 11 + 4 steps: blocks in columns 40 to 64.
  EXPECT_EQ(run.row(16), "  Building Temp File for Rename Bat    " +
                             std::string(25, static_cast<char>(221)));
  EXPECT_EQ(run.row(18), "Writing Rename.Bat ---- Deleting Tmp   " + block);
  EXPECT_EQ(run.row(20), std::string(38, ' ') + "Directory Processed .........");
  EXPECT_EQ(run.row(21), std::string(18, ' ') + "Names Made Unique = 0");
  EXPECT_EQ(run.row(22), std::string(12, ' ') + "Left Out, see Rname.txt = 0");
  EXPECT_EQ(run.console.screen().cursorRow(), 23);
  EXPECT_EQ(run.files.contents("LIST.NEW"),
            "ABC_D.ZIP 1024 Text\r\n!>extended\r\nREADME.TXT 1\r\n"
            "NOBLANKINFIRST15COLUMNS\r\nA_B 7\r\n");
  EXPECT_FALSE(run.files.hasFile("CHANGE.TMP"));
}

TEST(NamefitDialogue, AFailedWriteLeavesTheChangeListAndNoBatch) {
  NamefitRun run("LIST.DIR\r");
  std::string listing;
  for (int line = 0; line < 200; ++line) listing += "ABC~D.ZIP 1024 Text\r\n";
  run.files.addFile("LIST.DIR", listing);
  run.files.limitDiskSpace(1500);
  run.start();

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.console.printed().find("Disk full in module NAMEFIT  at address "),
            std::string::npos);
  EXPECT_TRUE(run.files.hasFile("CHANGE.TMP"));
  EXPECT_FALSE(run.files.hasFile("RNAME.BAT"));
  EXPECT_EQ(run.row(20), "");
}

TEST(NamefitDialogue, ABreakAtThePromptCreatesNothing) {
  NamefitRun run("LIST\x03");
  run.files.addFile("LIST.DIR", "A~B 1\r\n");
  run.start();

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.row(9), "Name of input List   <Eg: FNAME.EXT> ? LIST*Break*");
  EXPECT_FALSE(run.files.hasFile("LIST.NEW"));
  EXPECT_FALSE(run.files.hasFile("CHANGE.TMP"));
}

TEST(NamefitDialogue, ShowsTheConvertedListingsNameBeforeReadingTheListing) {
  MemoryFileSystem disk;
  disk.addFile("LIST.DIR", "A~B.ZIP 1 01-01-93 x\r\n");
  auto recording = std::make_unique<RecordingDisplay>(disk, 10);
  const RecordingDisplay& display = *recording;
  ScreenConsole console(std::move(recording), std::make_unique<ScriptedKeyboard>("LIST.DIR\r"),
                        ScreenConsole::Options{});
  ChannelTable channels(disk);
  runProgram("NAMEFIT ", console, channels, [&] { runDialogue(console, channels); });
  const std::size_t readingBegins = firstLogged(disk, "open ", "LIST.DIR");
  ASSERT_LT(readingBegins, disk.log().size());
  EXPECT_TRUE(display.shownBefore(readingBegins,
                                  "This program will create a file named: LIST.NEW"));
}

}  // namespace
}  // namespace bbs::namefit
