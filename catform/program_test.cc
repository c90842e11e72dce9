// CATFORM's main flow on the screen model and an in-memory disk: every row
// and colour of the screen a run leaves, and the order of the file
// operations of the dialogue.
#include "catform/program.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/files/text_channel.h"
#include "console/program/program_end.h"
#include "tests/support/catform_screen.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/test_console.h"

namespace bbs::catform {
namespace {

// An attribute byte is the background times 16 plus the foreground: 15 on 6 gives 6 * 16 + 15 =
// 111, which is 0x6F.
constexpr std::uint8_t kClearColour = 0x07;     // 7 on 0, nothing set yet
constexpr std::uint8_t kBannerColour = 0x6F;    // 15 on 6
constexpr std::uint8_t kCreditColour = 0x26;    // 6 on 2
constexpr std::uint8_t kMenuColour = 0x02;      // 2 on 0
constexpr std::uint8_t kDialogueColour = 0x0F;  // 15 on 0

/// A CATFORM run over an in-memory disk with the keys typed.
struct CatformRun {
  // Disk and console are members, so they outlive the channel table local to start() and can be
  // examined after the run.
  MemoryFileSystem disk;
  TestConsole console;
  // Stays -1 until start() stores runProgram's result, so a run that was never started cannot pass
  // for exit code 0.
  int exitCode = -1;

  explicit CatformRun(const std::string& keys) : console(keys) {}

  // runDialogue never returns: it leaves by throwing, and runProgram catches that end and turns it
  // into the exit code.
  void start() {
    ChannelTable channels(disk);
    exitCode = runProgram(DialogueEnds{"CATFORM "}, console, channels,
                          [&] { runDialogue(console, channels); });
  }
  /// The row's 80 characters without trailing blanks.
  std::string row(int number) const {
    std::string text = console.screen().rowText(number);
    // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  std::uint8_t colour(int rowNumber, int column) const {
    return console.screen().cell(rowNumber, column).attribute;
  }
  bool logged(const std::string& prefix) const {
    return std::any_of(disk.log().begin(), disk.log().end(),
                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
  }
};

/// Expects the screen model's 25 rows, without trailing blanks.
void expectRows(const CatformRun& run, std::vector<std::string> expected) {
  // Padding with empty strings means that rows a test does not list must be blank, so stray output
  // below the closing lines fails too.
  expected.resize(25);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(run.row(row), expected[row - 1]) << "row " << row;
  }
}

TEST(DrawMenuScreen, RowsAndColours) {
  TestConsole console;
  console.clearScreen();
  drawMenuScreen(console);
  EXPECT_EQ(kCreditLine.size(), 78u);
  EXPECT_EQ(kCreditLine.front(), ' ');
  EXPECT_EQ(kCreditLine.back(), ' ');
  EXPECT_EQ(console.screen().cursorRow(), 21);
  EXPECT_EQ(console.screen().cursorColumn(), 1);
  auto rows = testing::catformDialogueRows("");
  rows[6] = "";  // the name prompt comes later
  // Before the type prompt runs, row 20 holds the menu text alone, without question mark or reply;
  // its trailing blank is trimmed here but counted in the 57 columns below.
  rows[19] = "                      SELECT NUMBER FOR FILES.BBS TYPE :";
  struct Band {
    int firstRow, lastRow, columns;
    std::uint8_t colour;
  } bands[] = {
      {1, 1, 78, kBannerColour}, {2, 2, 78, kCreditColour}, {3, 5, 78, kBannerColour},
      {6, 7, 78, kMenuColour},   {8, 8, 1, kMenuColour},    {20, 20, 57, kMenuColour},
  };
  for (const auto& band : bands) {
    for (int row = band.firstRow; row <= band.lastRow; ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      for (int column = 1; column <= 80; ++column) {
        const auto colour = console.screen().cell(row, column).attribute;
        // Cells to the right of a row's text must keep the cleared screen's colour: printing a row
        // paints just the characters it holds, so row 8, a single blank, colours one cell.
        EXPECT_EQ(colour, column <= band.columns ? band.colour : kClearColour)
            << "column " << column;
      }
    }
  }
  for (int row = 1; row <= 20; ++row) {
    std::string text = console.screen().rowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_EQ(text, rows[row - 1]) << "row " << row;
  }
  // The text comparison above trims this blank away, so the colour is what shows that row 18
  // reaches column 78.
  EXPECT_EQ(console.screen().cell(18, 78).attribute, kMenuColour);  // its last blank
  EXPECT_EQ(console.screen().cell(18, 79).attribute, kClearColour);
}

// "ABCDEFGHI.BBS" has 13 characters, one more than the prompt accepts, and the empty reply is
// refused as well, so the third name is taken. The listing has three lines, hence line number 3,
// yet one line is expected in NEW.DIR: the empty line gives none, and the line starting with a
// blank, for which convertLine makes an entry with a blank name, is absent as well.
TEST(CatformDialogue, TypeOneRunScrollsByOneRow) {
  CatformRun run("ABCDEFGHI.BBS\r\rLIST.BBS\r1\r");
  run.disk.addFile("LIST.BBS", "FOO.ZIP x\r\n\r\n FOO\r\n");
  run.start();
  EXPECT_EQ(run.exitCode, 0);
  auto expected = testing::catformDialogueRows("1");
  // The scroll pushes the top banner row off the screen, so each later row stands one higher: the
  // line number, printed on row 22, is looked for on row 21.
  expected.erase(expected.begin());
  expected.push_back("");
  expected.push_back("Currently Converting Line Number  : 3");
  expected.push_back("");
  expected.push_back(" Finished Conversion");
  expectRows(run, expected);
  EXPECT_EQ(run.console.screen().cursorRow(), 24);
  EXPECT_EQ(run.console.screen().cursorColumn(), 1);
  EXPECT_EQ(run.console.screen().beepCount(), 1u);
  EXPECT_EQ(run.console.screen().scrollCount(), 1u);
  EXPECT_EQ(run.colour(6, 1), kDialogueColour);    // the message, row 7 before
  EXPECT_EQ(run.colour(21, 37), kDialogueColour);  // the line number's digit
  EXPECT_EQ(run.colour(24, 1), kDialogueColour);   // the row scrolled in
  // The "x" stands in column 9, left of type 1's description column 34, so nothing follows the
  // tag.
  EXPECT_EQ(run.disk.contents("NEW.DIR"), "FOO.ZIP FOO.ZIP 'System' \r\n");
  EXPECT_FALSE(run.disk.hasFile("TEMP.$$$"));
}

// Types 2 and 3 show no line number, so the closing line lands on row 22 and the screen does not
// scroll.
TEST(CatformDialogue, TypeTwoAndThreeRunsEndBelowTheDialogue) {
  for (const char* type : {"2", "3"}) {
    SCOPED_TRACE(type);
    CatformRun run(std::string("LIST.BBS\r12\r") + type + "\r");
    run.disk.addFile("LIST.BBS", "FOO.ZIP x\r\n");
    run.start();
    // The refused "12" keeps its second character behind the new reply.
    auto expected = testing::catformDialogueRows(std::string(type) + "2");
    expected.push_back("");
    expected.push_back(" Finished Conversion");
    expectRows(run, expected);
    EXPECT_EQ(run.console.screen().cursorRow(), 23);
    EXPECT_EQ(run.console.screen().scrollCount(), 0u);
    EXPECT_EQ(run.console.screen().beepCount(), 1u);
  }
}

// With no line read, no line number is printed even for type 1, so the closing lines stand where
// types 2 and 3 have them.
TEST(CatformDialogue, EmptyListingOfTypeOneShowsNoLineNumber) {
  CatformRun run("LIST.BBS\r1\r");
  run.disk.addFile("LIST.BBS", "");
  run.start();
  auto expected = testing::catformDialogueRows("1");
  expected.push_back("");
  expected.push_back(" Finished Conversion");
  expectRows(run, expected);
  EXPECT_EQ(run.disk.contents("NEW.DIR"), "");
}

// The first name has 15 characters and the second is empty; both are refused. Of the type replies,
// "4", "0" and the empty one are refused before "3" is taken.
TEST(CatformDialogue, PromptsAndWhereRepliesGo) {
  CatformRun run("TOOLONGNAME.BBS\r\rLIST.BBS\r4\r0\r\r3\r");
  run.disk.addFile("LIST.BBS", "A.ZIP\r\n");
  run.start();
  const std::string& printed = run.console.printed();
  // Asked three times at row 7, column 1; the type prompt four times.
  EXPECT_NE(printed.find("Name of .BBS File to Convert ? TOOLONGNAME.BBS\n"
                         "Name of .BBS File to Convert ? \n"
                         "Name of .BBS File to Convert ? LIST.BBS\n"),
            std::string::npos)
      << printed;
  // The type question stands with its prompt, after the name was asked.
  const std::string typePrompt = std::string(22, ' ') + "SELECT NUMBER FOR FILES.BBS TYPE :? ";
  EXPECT_NE(printed.find("This program will create a file named: temp.$$$\n"), std::string::npos)
      << printed;
  EXPECT_NE(printed.find(typePrompt + "4\n" + typePrompt + "0\n" + typePrompt + "\n" + typePrompt +
                         "3\n"),
            std::string::npos)
      << printed;
  // The menu is drawn before the name is asked, yet find returns the first match, so this also
  // proves that the question appears nowhere ahead of the name.
  EXPECT_LT(printed.find("LIST.BBS"), printed.find("SELECT NUMBER")) << printed;
}

// Pins the order in convertNamedListing: the folder is locked and the work listing created before
// the listing is opened, so a missing listing leaves an empty TEMP.$$$ behind. The dialogue still
// ends with exit code 0 after this failure.
TEST(CatformDialogue, WorkListingIsCreatedBeforeTheListingIsOpened) {
  CatformRun run("NOSUCH.BBS\r");
  run.start();
  EXPECT_EQ(run.exitCode, 0);
  // ASSERT rather than EXPECT, because the lines below index the log and must not run on a shorter
  // one.
  ASSERT_GE(run.disk.log().size(), 4u);
  EXPECT_EQ(run.disk.log()[0], "lock /WORK");
  EXPECT_EQ(run.disk.log()[1], "remove-leftovers /WORK");
  EXPECT_EQ(run.disk.log()[2], "create-afresh /WORK/TEMP.$$$");
  EXPECT_EQ(run.disk.log()[3], "open /WORK/NOSUCH.BBS");
  EXPECT_TRUE(run.disk.hasFile("TEMP.$$$"));
  EXPECT_EQ(run.disk.contents("TEMP.$$$"), "");
  // The two blanks before "at" include the one that ends the module name "CATFORM ". The match
  // stops before the address, so its value is not tested.
  EXPECT_NE(run.console.printed().find("File not found in module CATFORM  at address "),
            std::string::npos);
}

// The reply "x" or "X" throws the regular end inside askListingName, before convertNamedListing
// can lock the folder, so the disk log stays empty. That end prints nothing, which leaves the
// reply readable on row 7.
TEST(CatformDialogue, XEndsBeforeAnyFileIsTouched) {
  for (const char* keys : {"x\r", "X\r"}) {
    SCOPED_TRACE(keys);
    CatformRun run(keys);
    run.start();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.disk.log().empty());
    EXPECT_EQ(run.row(7), "Name of .BBS File to Convert ? " + std::string(1, keys[0]));
  }
}

TEST(CatformDialogue, FinalPassOrderOfFileOperations) {
  CatformRun run("LIST.BBS\r3\r");
  run.disk.addFile("LIST.BBS", "A.ZIP a\r\n");
  run.start();
  std::vector<std::string> opens;
  for (const auto& line : run.disk.log()) {
    // Reads, writes and truncations are left out, so the test fixes the order of opening, closing
    // and removing but not how the bytes are split into transfers.
    if (line.rfind("read", 0) != 0 && line.rfind("write", 0) != 0 &&
        line.rfind("truncate", 0) != 0) {
      opens.push_back(line);
    }
  }
  // The work listing is closed after the first pass and opened again to be read once NEW.DIR
  // exists. It is removed last, after NEW.DIR is closed, so the converted lines stay on disk until
  // the result is complete.
  const std::vector<std::string> expected = {
      "lock /WORK",           "remove-leftovers /WORK", "create-afresh /WORK/TEMP.$$$",
      "open /WORK/LIST.BBS",  "close /WORK/TEMP.$$$",   "close /WORK/LIST.BBS",
      "create /WORK/NEW.DIR", "open /WORK/TEMP.$$$",    "close /WORK/TEMP.$$$",
      "close /WORK/NEW.DIR",  "remove /WORK/TEMP.$$$",
  };
  EXPECT_EQ(opens, expected);
}

}  // namespace
}  // namespace bbs::catform
