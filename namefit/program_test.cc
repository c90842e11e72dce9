/*
 * Checks NAMEFIT's name and marker rules as plain functions, and its dialogue as whole runs on an
 * in-memory disk. Most dialogue tests hand the keystrokes to NamefitRun, put the listing on its
 * disk, call start and then look at the exit code, the screen rows and the files left behind. The
 * last test builds its own console around a recording display, because the final screen cannot
 * tell in which order things were shown and read.
 */
#include "namefit/program.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/files/text_channel.h"
#include "console/program/program_end.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/recording_display.h"
#include "tests/support/test_console.h"

namespace bbs::namefit {
namespace {

/// One run of NAMEFIT over an in-memory disk and a screen model.
struct NamefitRun {
  // Stays ahead of channels: members are initialised in the order they are declared, and channels
  // is built from this disk.
  MemoryFileSystem files;
  TestConsole console;
  ChannelTable channels{files};
  // Stays -1 until runProgram has returned, so a run that was never started cannot pass for exit
  // code 0.
  int exitCode = -1;

  explicit NamefitRun(const std::string& keys) : console(keys) {}

  // runDialogue never returns to the lambda; runProgram turns the program's end into the exit
  // code. The listing must be on the disk before this call.
  void start() {
    exitCode = runProgram(DialogueEnds{"NAMEFIT "}, console, channels,
                          [this] { runDialogue(console, channels); });
  }

  /// The row's text with its trailing blanks removed.
  std::string row(int number) const { return textTrimRight(console.screen().rowText(number)); }
};

TEST(ListingName, AcceptsOneToTwelveCharactersWithTheFirstDotInPositionsOneToEight) {
  // The rows sit on both limits. "ABCDEFG.DIR" has its dot in position 8 and passes;
  // "ABCDEFGH.DIR" has it in position 9 and fails, though it is only 12 characters long.
  // "ABCDEFG.ABCD" with 12 characters passes, "ABCDEFG.ABCDE" with 13 fails.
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
    // convertedListingName requires an acceptable reply, so refused ones never reach it.
    if (c.accepted) {
      EXPECT_EQ(convertedListingName(c.reply), c.convertedName);
    }
  }
}

TEST(ConvertedListingPath, GoesBesideTheListingHoweverItsFoldersAreSpelt) {
  const struct {
    const char* listing;
    // Passed explicitly instead of left to the platform's default, so both path styles are tested
    // on every system.
    bool withDrives;
    const char* converted;
  } cases[] = {
      {"NEW.DIR", false, "NEW.NEW"},
      {"dir/Listing-Of-1994.bbs", false, "dir/LISTING-OF-1994.NEW"},
      {"/work/v1.2/new.dir", false, "/work/v1.2/NEW.NEW"},
      {"./new.dir", false, "./NEW.NEW"},
      // On Unix a backslash is a character of a name like any other.
      {"a\\b.dir", false, "A\\B.NEW"},
      {"NEW.DIR", true, "NEW.NEW"},
      {"Z:\\work\\v1.2\\NEW.DIR", true, "Z:\\work\\v1.2\\NEW.NEW"},
      {"Z:\\work\\Disk 12.old\\list.dir", true, "Z:\\work\\Disk 12.old\\LIST.NEW"},
      {".\\NEW.DIR", true, ".\\NEW.NEW"},
      {"..\\fwd\\sub\\list.bbs", true, "..\\fwd\\sub\\LIST.NEW"},
      {"Z:\\work/mixed\\v2.0/list.dir", true, "Z:\\work/mixed\\v2.0/LIST.NEW"},
      {"Z:new.dir", true, "Z:NEW.NEW"},
      {"Z:..\\x\\new.dir", true, "Z:..\\x\\NEW.NEW"},
      {"\\LISTS\\All.Files.dir", true, "\\LISTS\\ALL.NEW"},
      {"Z:\\v1.2\\.dir", true, "Z:\\v1.2\\.NEW"},
  };
  for (const auto& c : cases) {
    // "NEW.DIR" stands in the table once for each path style; the suffix tells which of them
    // failed.
    SCOPED_TRACE(std::string(c.listing) + (c.withDrives ? " (drives)" : ""));
    EXPECT_EQ(convertedListingPath(c.listing, c.withDrives), c.converted);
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
  // The first reply has no dot and is refused; the second overwrites it, so row 9 ends up showing
  // "LIST.DIR" alone.
  NamefitRun run("LISTDIR\rLIST.DIR\r");
  // A folded line moves the bar on by the position of its first blank: 10, 11 and 4 here. The
  // marker line and the line without a blank in its first 15 columns add no step, yet both count
  // as lines processed.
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
  EXPECT_EQ(run.row(16),
            "  Building Temp File for Rename Bat    " + std::string(25, static_cast<char>(221)));
  // The label's 36 characters and three blanks put the block in column 40. Two names changed, but
  // the block is drawn in the same place for each, so one is seen.
  EXPECT_EQ(run.row(18), "Writing Rename.Bat ---- Deleting Tmp   " + block);
  EXPECT_EQ(run.row(20), std::string(38, ' ') + "Directory Processed .........");
  EXPECT_EQ(run.row(21), std::string(18, ' ') + "Names Made Unique = 0");
  EXPECT_EQ(run.row(22), std::string(12, ' ') + "Left Out, see Rname.txt = 0");
  EXPECT_EQ(run.console.screen().cursorRow(), 23);
  EXPECT_EQ(run.files.contents("LIST.NEW"),
            "ABC_D.ZIP 1024 Text\r\n!>extended\r\nREADME.TXT 1\r\n"
            "NOBLANKINFIRST15COLUMNS\r\nA_B 7\r\n");
  // The change list is deleted only after the batch is written and the channels are closed, so its
  // absence shows that the run got that far.
  EXPECT_FALSE(run.files.hasFile("CHANGE.TMP"));
}

TEST(NamefitDialogue, AFailedWriteLeavesTheChangeListAndNoBatch) {
  NamefitRun run("LIST.DIR\r");
  // 200 lines of 21 bytes make 4200 bytes, and the converted listing is just as long, so it cannot
  // fit in 1500.
  std::string listing;
  for (int line = 0; line < 200; ++line) listing += "ABC~D.ZIP 1024 Text\r\n";
  run.files.addFile("LIST.DIR", listing);
  run.files.limitDiskSpace(1500);
  run.start();

  // A failed run also ends with 0; only the printed report and the files tell it from a good one.
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.console.printed().find("Disk full in module NAMEFIT  at address "),
            std::string::npos);
  EXPECT_TRUE(run.files.hasFile("CHANGE.TMP"));
  EXPECT_FALSE(run.files.hasFile("RNAME.BAT"));
  EXPECT_EQ(run.row(20), "");
}

TEST(NamefitDialogue, ABreakAtThePromptCreatesNothing) {
  // Character 3 is Ctrl-C. It comes before any Return, so the reply is never completed.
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
  // Taken before the move below: the console owns the display from then on, and the reference
  // stays good while the console lives.
  const RecordingDisplay& display = *recording;
  ScreenConsole console(std::move(recording), std::make_unique<ScriptedKeyboard>("LIST.DIR\r"),
                        ScreenConsole::Options{});
  ChannelTable channels(disk);
  runProgram(DialogueEnds{"NAMEFIT "}, console, channels, [&] { runDialogue(console, channels); });
  const std::size_t readingBegins = firstLogged(disk, "open ", "LIST.DIR");
  // Makes sure the opening was really logged; without it the comparison below would have no moment
  // to refer to.
  ASSERT_LT(readingBegins, disk.log().size());
  EXPECT_TRUE(
      display.shownBefore(readingBegins, "This program will create a file named: LIST.NEW"));
}

}  // namespace
}  // namespace bbs::namefit
