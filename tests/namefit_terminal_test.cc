// NAMEFIT in a real 80x25 terminal (a private tmux server): the operator
// types the listing's name and reads the final screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "namefit/program.h"
#include "tests/support/program_run.h"
#include "tests/support/shell_quote.h"
#include "tests/support/tmux_terminal.h"

namespace bbs::testing {
namespace {

/// The progress block as the terminal shows it (left half block).
const std::string kBlock = "\u258C";

/// The text from the column (1-based) on a row of 80 blanks, as a captured
/// row: characters, not bytes.
std::string rowWith(int column, const std::string& text) {
  std::string row = std::string(static_cast<std::size_t>(column - 1), ' ') + text;
  int width = 0;
  for (unsigned char c : row) width += (c & 0xC0) != 0x80;
  return row + std::string(static_cast<std::size_t>(80 - width), ' ');
}

std::string blocks(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += kBlock;
  return text;
}

TEST(NamefitTerminal, ShowsTheBannerTheCountersBothBarsAndTheClosingMessage) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not available";
  ScratchDirectory directory;
  // The bar advances by each name's length plus one: 10, 11, 9, 10, 8 and 4
  // steps, 52 in all; the 40th wipes the bar, so 12 blocks stay.
  directory.write("LIST.DIR",
                  "ABC~D.ZIP 1024 Text\r\n"
                  "!>extended\r\n"
                  "README.TXT 1\r\n"
                  "FO~O.ZIP FO~O.ZIP 'System' (new) x\r\n"
                  "my(1).zip 5\r\n"
                  "READ-ME 5\r\n"
                  "A~B 7\r\n");
  // The shell stays after the program so that the window shows the screen
  // exactly as the program left it.
  TmuxTerminal terminal(
      "LANG=C.UTF-8 " + shellQuoted(programPath("namefit")) + "; echo $? > status.txt; sleep 600",
      directory.path());
  ASSERT_TRUE(terminal.waitForText("<Eg: FNAME.EXT> ?"));
  terminal.type("LIST.DIR");
  terminal.press("Enter");
  ASSERT_EQ(waitForExitStatus(directory.path() / "status.txt"), 0);

  const std::string rule(79, '-');
  const std::vector<std::string> expected = {
      rowWith(1, rule),
      rowWith(21, std::string(namefit::kCreditLine)),
      rowWith(21, std::string(namefit::kVersionLine)),
      rowWith(1, ""),
      rowWith(21, "  TBBS DIR FILE CONVERTER - TO ISO-9660 "),
      rowWith(21, "  Dir  files must contain SIZE and DATE "),
      rowWith(1, rule),
      rowWith(1, ""),
      rowWith(1, "Name of input List   <Eg: FNAME.EXT> ? LIST.DIR"),
      rowWith(1, "This program will create a file named: LIST.NEW"),
      rowWith(1, ""),
      rowWith(1, ""),
      rowWith(21, "Lines Processed = 7"),
      rowWith(16, "Characters Converted = 8"),
      rowWith(1, ""),
      rowWith(1, "  Building Temp File for Rename Bat    " + blocks(12)),
      rowWith(1, ""),
      rowWith(1, "Writing Rename.Bat ---- Deleting Tmp   " + kBlock),
      rowWith(1, ""),
      rowWith(39, "Directory Processed ........."),
      rowWith(19, "Names Made Unique = 0"),
      rowWith(13, "Left Out, see Rname.txt = 0"),
  };
  const std::vector<std::string> screen = terminal.screen();
  for (std::size_t row = 0; row < expected.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row + 1));
    EXPECT_EQ(screen[row], expected[row]);
  }
  for (std::size_t row = expected.size(); row < screen.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row + 1));
    EXPECT_EQ(screen[row], rowWith(1, ""));
  }
  EXPECT_EQ(terminal.cursorRow(), 23);
  EXPECT_EQ(terminal.cursorColumn(), 1);
}

}  // namespace
}  // namespace bbs::testing
