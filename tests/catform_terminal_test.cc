// CATFORM in a real 80x25 terminal (a private tmux server): a type 1 run and
// a type 2 run typed as an operator would, every row of the last screen
// compared, including the scroll by one row that the closing lines of a
// type 1 run cause.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/catform_screen.h"
#include "tests/support/program_run.h"
#include "tests/support/shell_quote.h"
#include "tests/support/tmux_terminal.h"

namespace bbs::testing {
namespace {

using Screen = std::vector<std::string>;

/// The rows padded to the 80 columns the terminal shows.
Screen padded(Screen rows) {
  rows.resize(25);
  for (auto& row : rows) row.resize(80, ' ');
  return rows;
}

/// The shell command that runs CATFORM and then keeps the window as the
/// program left it: tmux would write its own line below a window whose
/// command has ended, scrolling the screen under test.
std::string catformCommand() {
  return shellQuoted(programPath("catform")) +
         "; echo $? > EXIT.TMP; mv EXIT.TMP EXIT.TXT; exec sleep 120";
}

/// Answers CATFORM's prompts in the terminal, the names in turn at the name
/// prompt and the replies at the type prompt, and waits for its end.
void runInTerminal(const TmuxTerminal& terminal, const ScratchDirectory& directory,
                   const std::vector<std::string>& names,
                   const std::vector<std::string>& typeReplies) {
  ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ?"));
  for (const auto& name : names) {
    terminal.type(name);
    terminal.press("Enter");
  }
  ASSERT_TRUE(terminal.waitForText("This program will create a file named"));
  for (const auto& reply : typeReplies) {
    terminal.type(reply);
    terminal.press("Enter");
  }
  ASSERT_TRUE(waitForFinishedFile(directory.path() / "EXIT.TXT")) << "CATFORM did not end";
  EXPECT_EQ(directory.read("EXIT.TXT"), "0\n");
}

void expectScreen(const Screen& actual, const Screen& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t row = 0; row < expected.size(); ++row) {
    EXPECT_EQ(actual[row], expected[row]) << "row " << row + 1;
  }
}

TEST(CatformTerminal, TypeOneRunScrollsByOneRow) {
  if (!tmuxAvailable()) GTEST_SKIP() << "no tmux";
  ScratchDirectory directory;
  // Name in columns 1-13, size 14-20, date 21-30, description from 34.
  directory.write("LIST.BBS",
                  "FOO.ZIP         1234  01-01-93   The first file\r\n"
                  "                               | more on it\r\n"
                  "BAR.ZIP         5678  02-02-93   The second file\r\n");
  TmuxTerminal terminal(catformCommand(), directory.path());
  // A 13-character name is refused first; row 7 is then written over.
  runInTerminal(terminal, directory, {"ABCDEFGHI.BBS", "LIST.BBS"}, {"1"});

  // The closing message is printed on row 24, whose line end scrolls rows
  // 1 to 24 up by one: the top rule leaves the screen.
  Screen expected = catformDialogueRows("1");
  expected.erase(expected.begin());
  expected.push_back("");                                       // row 21
  expected.push_back("Currently Converting Line Number  : 3");  // row 22
  expected.push_back("");                                       // the bell
  expected.push_back(" Finished Conversion");
  expectScreen(terminal.screen(), padded(expected));
  EXPECT_EQ(terminal.cursorRow(), 24);
  EXPECT_EQ(terminal.cursorColumn(), 1);
  // Colours as the terminal shows them: brown (6) is the terminal's yellow,
  // bright white (15) its bright white.
  const auto coloured = terminal.screenWithAttributes();
  EXPECT_EQ(coloured[0].rfind("\x1b[33m\x1b[42m " + std::string("Distributed"), 0), 0u)
      << coloured[0];
  EXPECT_EQ(coloured[1].rfind("\x1b[97m\x1b[43m====", 0), 0u) << coloured[1];
  EXPECT_EQ(coloured[7].rfind("\x1b[32mSELECTIONS", 0), 0u) << coloured[7];
  EXPECT_EQ(directory.read("NEW.DIR"),
            "FOO.ZIP FOO.ZIP 'System' The first file\r\n"
            "!>more on it\r\n"
            "BAR.ZIP BAR.ZIP 'System' The second file\r\n");
}

TEST(CatformTerminal, TypeTwoRunEndsBelowTheDialogue) {
  if (!tmuxAvailable()) GTEST_SKIP() << "no tmux";
  ScratchDirectory directory;
  // Name in columns 1-13, "[0]" in 13-15, description from 20.
  directory.write("LIST.BBS", "FOO.ZIP     [0]    The first file\r\n");
  TmuxTerminal terminal(catformCommand(), directory.path());
  // "12" is refused; the "2" typed next leaves the refused reply's second
  // character visible behind it.
  runInTerminal(terminal, directory, {"list.bbs"}, {"12", "2"});

  Screen expected = catformDialogueRows("22");
  expected.push_back("");  // the bell
  expected.push_back(" Finished Conversion");
  expectScreen(terminal.screen(), padded(expected));
  EXPECT_EQ(terminal.cursorRow(), 23);
  EXPECT_EQ(terminal.cursorColumn(), 1);
  EXPECT_EQ(directory.read("NEW.DIR"), "FOO.ZIP FOO.ZIP 'System' The first file\r\n");
}

}  // namespace
}  // namespace bbs::testing
