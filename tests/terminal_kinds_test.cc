// CATFORM in the terminals an operator meets: real terminal descriptions
// with padding, a window of 80x24, replies typed before the start, a resize
// and a stop from outside at a prompt, the other spellings of Home and End,
// terminals of no or an unknown type, a UTF-8 file name, and where the shell
// goes on after each kind of end.  Each runs in a private tmux window
// (tests/support/tmux_terminal.h) and reads the screen as the operator would.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/catform_screen.h"
#include "tests/support/process_state.h"
#include "tests/support/program_run.h"
#include "tests/support/shell_quote.h"
#include "tests/support/tmux_terminal.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

using Rows = std::vector<std::string>;

constexpr const char* kListing = "FOO.ZIP     [0]    The first file\r\n";
constexpr const char* kConverted = "FOO.ZIP FOO.ZIP 'System' The first file\r\n";

/// The rows a type 2 run on LIST.BBS leaves, padded to 80 columns.
Rows typeTwoScreen(std::size_t rows = 25) {
  Rows expected = catformDialogueRows("2");
  expected.push_back("");  // the bell
  expected.push_back(" Finished Conversion");
  expected.resize(rows);
  for (auto& row : expected) row.resize(80, ' ');
  return expected;
}

/// The shell command that runs CATFORM with the environment before it, then
/// notes its status and keeps the window.
std::string catformCommand(const std::string& environment, const std::string& before = "") {
  return before + "env " + environment + " " + shellQuoted(programPath("catform")) +
         "; echo $? > EXIT.TMP; mv EXIT.TMP EXIT.TXT; exec sleep 120";
}

/// Waits until the shell has written the named file to its line end.
bool waitForFile(const ScratchDirectory& directory, const std::string& name) {
  return waitForFinishedFile(directory.path() / name);
}

/// Types the name, then type 2 at the second prompt, and waits for the end.
void answerAndFinish(const TmuxTerminal& terminal, const ScratchDirectory& directory,
                     const std::string& name = "LIST.BBS") {
  terminal.type(name);
  terminal.press("Enter");
  ASSERT_TRUE(terminal.waitForText("This program will create a file named"));
  terminal.type("2");
  terminal.press("Enter");
  ASSERT_TRUE(waitForFile(directory, "EXIT.TXT")) << "CATFORM did not end";
  EXPECT_EQ(directory.read("EXIT.TXT"), "0\n");
}

void expectRows(const Rows& actual, const Rows& expected) {
  ASSERT_GE(actual.size(), expected.size());
  for (std::size_t row = 0; row < expected.size(); ++row) {
    EXPECT_EQ(actual[row], expected[row]) << "row " << row + 1;
  }
}

class TerminalKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not available";
    directory.write("LIST.BBS", kListing);
  }
  ScratchDirectory directory;
};

TEST_F(TerminalKinds, RunsCompleteInRealDescriptionsAndIn80x24) {
  struct Case {
    const char* term;
    int rows;
  } cases[] = {{"vt100", 25}, {"vt220", 25},          {"ansi", 25},
               {"linux", 25}, {"xterm-256color", 24}, {"vt100", 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.rows) + " rows");
    ScratchDirectory run;
    run.write("LIST.BBS", kListing);
    TmuxTerminal terminal(catformCommand("TERM=" + std::string(c.term) + " LANG=C.UTF-8"),
                          run.path(), 80, c.rows);
    ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ?"));
    answerAndFinish(terminal, run);
    const Rows screen = terminal.screen();
    expectRows(screen, typeTwoScreen(static_cast<std::size_t>(c.rows)));
    for (const auto& row : screen) EXPECT_EQ(row.find("$<"), std::string::npos) << row;
    EXPECT_EQ(run.read("NEW.DIR"), kConverted);
  }
}

TEST_F(TerminalKinds, RepliesTypedBeforeTheStartKeepTheirEnter) {
  // The shell starts CATFORM only once it has read a line from the named
  // pipe, which the test writes once the terminal has echoed both replies:
  // so they are known to wait in the terminal's input before the start.
  const fs::path go = directory.path() / "GO.FIFO";
  ASSERT_EQ(::mkfifo(go.c_str(), 0644), 0);
  const int pipe = ::open(go.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(pipe, 0);
  TmuxTerminal terminal(catformCommand("LANG=C.UTF-8", "read -r go < GO.FIFO; "), directory.path());
  terminal.type("LIST.BBS");
  terminal.press("Enter");
  terminal.type("2");
  terminal.press("Enter");
  const bool echoed = terminal.waitForText("LIST.BBS") && terminal.waitForText("2");
  ASSERT_EQ(::write(pipe, "\n", 1), 1);
  const bool ended = waitForFile(directory, "EXIT.TXT");
  ::close(pipe);
  ASSERT_TRUE(echoed) << "the terminal did not echo the replies";
  ASSERT_TRUE(ended) << "CATFORM did not end";
  EXPECT_EQ(directory.read("EXIT.TXT"), "0\n");
  EXPECT_EQ(directory.read("NEW.DIR"), kConverted);
}

TEST_F(TerminalKinds, AResizeAtAPromptRedrawsTheScreen) {
  TmuxTerminal terminal(catformCommand("LANG=C.UTF-8"), directory.path());
  ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ?"));
  terminal.type("LI");
  terminal.resize(60, 20);
  EXPECT_TRUE(terminal.waitForText("The terminal is 60x20; this program needs 80x24."));
  terminal.resize(100, 30);
  EXPECT_TRUE(terminal.waitForText("Name of .BBS File to Convert ? LI"));
  EXPECT_EQ(terminal.cursorRow(), 7);
  EXPECT_EQ(terminal.cursorColumn(), 34);
  terminal.resize(80, 25);
  answerAndFinish(terminal, directory, "ST.BBS");
  expectRows(terminal.screen(), typeTwoScreen());
}

TEST_F(TerminalKinds, AStopFromOutsideGivesTheTerminalBackAndContinuesWhereItWas) {
  // A shell with job control: the stop returns to it, fg continues the run.
  const std::string command =
      "set -m; stty -g > before.txt; env LANG=C.UTF-8 sh -c 'echo $$ > pid.txt; exec \"$0\"' " +
      shellQuoted(programPath("catform")) +
      "; stty -g > stopped.txt; fg; echo $? > EXIT.TMP; "
      "stty -g > after.txt; mv EXIT.TMP EXIT.TXT; exec sleep 120";
  TmuxTerminal terminal(command, directory.path());
  ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ?"));
  ASSERT_TRUE(waitForFile(directory, "pid.txt"));
  terminal.type("LIST");
  ASSERT_TRUE(terminal.waitForText("Convert ? LIST"));
  ::kill(std::atoi(directory.read("pid.txt").c_str()), SIGTSTP);
  ASSERT_TRUE(waitForFile(directory, "stopped.txt"));
  // fg has continued it: the screen is drawn again and the reply goes on.
  ASSERT_TRUE(terminal.waitForText("SELECTIONS :"));
  answerAndFinish(terminal, directory, ".BBS");
  EXPECT_EQ(directory.read("NEW.DIR"), kConverted);
  ASSERT_TRUE(waitForFile(directory, "after.txt"));
  EXPECT_EQ(directory.read("stopped.txt"), directory.read("before.txt"));
  EXPECT_EQ(directory.read("after.txt"), directory.read("before.txt"));
  expectRows(terminal.screen(), typeTwoScreen());
}

TEST_F(TerminalKinds, HomeAndEndInTheirOtherSpellings) {
  for (const char* term : {"xterm", "xterm-256color", "screen"}) {
    for (const auto& [home, end] :
         {std::pair{"\x1b[1~", "\x1b[4~"}, std::pair{"\x1b[7~", "\x1b[8~"},
          std::pair{"\x1bOH", "\x1bOF"}}) {
      SCOPED_TRACE(std::string(term) + " " + (home + 1));
      ScratchDirectory run;
      run.write("LIST.BBS", kListing);
      TmuxTerminal terminal(catformCommand("TERM=" + std::string(term) + " LANG=C.UTF-8"),
                            run.path());
      ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ?"));
      terminal.type("IST.BB");
      terminal.send(home);
      terminal.press("IC");  // insert mode
      terminal.type("L");
      terminal.send(end);
      terminal.type("S");
      answerAndFinish(terminal, run, "");
      EXPECT_EQ(run.read("NEW.DIR"), kConverted);
    }
  }
}

TEST_F(TerminalKinds, TerminalsOfNoOrAnUnknownTypeGetPlainLines) {
  for (const char* environment : {"TERM=dumb", "-u TERM", "TERM=no-such-terminal"}) {
    SCOPED_TRACE(environment);
    ScratchDirectory run;
    run.write("LIST.BBS", kListing);
    TmuxTerminal terminal(catformCommand(std::string(environment) + " LANG=C.UTF-8"), run.path());
    ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ?"));
    terminal.type("LIXT.BBS");
    terminal.press("Left Left Left Left Left BSpace IC");
    terminal.type("S");
    // The reply stands as edited before Enter, with nothing but plain text.
    EXPECT_TRUE(terminal.waitForText("Name of .BBS File to Convert ? LIST.BBS"));
    EXPECT_EQ(terminal.cursorColumn(), 35);
    terminal.press("End");
    answerAndFinish(terminal, run, "");
    EXPECT_TRUE(terminal.waitForText(" Finished Conversion"));
    EXPECT_EQ(run.read("NEW.DIR"), kConverted);
  }
}

TEST_F(TerminalKinds, TheShellGoesOnBelowTheScreenAtEveryEnd) {
  enum class End { Break, Report, Regular, StopSignal };
  struct Case {
    const char* name;
    End end;
    const char* reply;     // typed at the name prompt
    const char* lastText;  // on the program's last row in use
  } cases[] = {
      {"break", End::Break, "LIST", "SELECT NUMBER FOR FILES.BBS TYPE :"},
      {"failure report", End::Report, "MISSING.BBS\r", "SELECT NUMBER FOR FILES.BBS TYPE :"},
      {"regular end", End::Regular, "LIST.BBS\r", " Finished Conversion"},
      {"stop signal", End::StopSignal, "LIST", "SELECT NUMBER FOR FILES.BBS TYPE :"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory run;
    run.write("LIST.BBS", kListing);
    TmuxTerminal terminal("sh -c 'echo $$ > pid.txt; exec \"$0\"' " +
                              shellQuoted(programPath("catform")) +
                              "; echo SHELL GOES ON; exec sleep 120",
                          run.path());
    ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ?"));
    terminal.type(c.reply);
    switch (c.end) {
      case End::Break:
      case End::Report:
        if (c.end == End::Break) terminal.press("C-c");
        ASSERT_TRUE(terminal.waitForText("Hit any key"));
        // A key counts only once the program has paused and emptied the
        // keyboard, and only then does it answer a resize: the notice for a
        // small window shows that its key wait has begun.
        terminal.resize(60, 20);
        ASSERT_TRUE(terminal.waitForText("this program needs 80x24."));
        terminal.resize(80, 25);
        ASSERT_TRUE(terminal.waitForText(c.lastText));
        terminal.type("x");
        break;
      case End::Regular:
        ASSERT_TRUE(terminal.waitForText("This program will create a file named"));
        terminal.type("2");
        terminal.press("Enter");
        break;
      case End::StopSignal:
        ASSERT_TRUE(terminal.waitForText("Convert ? LIST"));
        ASSERT_TRUE(waitForFile(run, "pid.txt"));
        ::kill(std::atoi(run.read("pid.txt").c_str()), SIGTERM);
        break;
    }
    ASSERT_TRUE(terminal.waitForText("SHELL GOES ON"));
    // The shell's first words (its report of the signal, or the echo) start
    // the row below the program's last row in use.
    const Rows screen = terminal.screen();
    std::size_t lastRow = screen.size();
    while (lastRow > 0 && screen[lastRow - 1].find(c.lastText) == std::string::npos) --lastRow;
    ASSERT_GT(lastRow, 0u) << "the program's last row is gone";
    ASSERT_LT(lastRow, screen.size());
    const std::string& shellRow = screen[lastRow];
    EXPECT_NE(shellRow[0], ' ') << shellRow;
    EXPECT_TRUE(shellRow.find("SHELL GOES ON") != std::string::npos ||
                shellRow.find("Terminated") != std::string::npos)
        << shellRow;
  }
}

TEST_F(TerminalKinds, AListingWithAUtf8NameIsFoundAsTyped) {
  directory.write("\xc3\x89T\xc3\x89.BBS", kListing);  // ÉTÉ.BBS
  TmuxTerminal terminal(catformCommand("LANG=C.UTF-8"), directory.path());
  ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ?"));
  answerAndFinish(terminal, directory, "\xc3\x89T\xc3\x89.BBS");
  EXPECT_EQ(directory.read("NEW.DIR"), kConverted);
}

/// The lines of a stream.
Rows linesOf(const std::string& text) {
  Rows lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

/// The window's rows up to the one that holds the end marker (left out),
/// each without its trailing blanks.
Rows rowsBefore(const Rows& screen, const std::string& marker) {
  Rows rows;
  for (const std::string& row : screen) {
    if (row.find(marker) != std::string::npos) break;
    rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  }
  return rows;
}

/// The shell command that runs CATFORM in line mode with its process id
/// noted, then says so and keeps the window.
std::string lineModeCommand(const std::string& before = "", const std::string& after = "") {
  return before + "env TERM=dumb LANG=C.UTF-8 sh -c 'echo $$ > pid.txt; exec \"$0\"' " +
         shellQuoted(programPath("catform")) + "; " + after + "echo RUN OVER; exec sleep 120";
}

TEST_F(TerminalKinds, LineModeAfterAStopPrintsThePromptAgainAndKeepsTheScreensOrder) {
  // A shell with job control: the stop returns to it, fg continues the run.
  TmuxTerminal terminal(lineModeCommand("set -m; ", "echo > stopped.txt; fg; "), directory.path(),
                        80, 60);
  ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ?"));
  terminal.type("LI");
  ASSERT_TRUE(terminal.waitForText("Convert ? LI"));
  ASSERT_TRUE(waitForFinishedFile(directory.path() / "pid.txt"));
  ::kill(std::atoi(directory.read("pid.txt").c_str()), SIGTSTP);
  ASSERT_TRUE(waitForFinishedFile(directory.path() / "stopped.txt"));
  // Continued: below what the shell printed, the prompt and the reply so
  // far on a line of their own, and the reply goes on there.
  ASSERT_TRUE(terminal.waitForRowsHolding("Name of .BBS File to Convert ? LI", 2));
  terminal.type("ST.BBS");
  ASSERT_TRUE(terminal.waitForText("Convert ? LIST.BBS"));
  terminal.press("Enter");
  ASSERT_TRUE(terminal.waitForText("SELECT NUMBER FOR FILES.BBS TYPE :? "));
  terminal.type("2");
  terminal.press("Enter");
  ASSERT_TRUE(terminal.waitForText("RUN OVER"));
  EXPECT_EQ(directory.read("NEW.DIR"), kConverted);

  // Line by line: the redirected run's lines, the shell's between the
  // prompt as it stood at the stop and the prompt printed again.
  const Rows expected = linesOf(runProgramIn(directory, "catform", "LIST.BBS\r2\r").output);
  const Rows rows = rowsBefore(terminal.screen(), "RUN OVER");
  const std::string prompt = "Name of .BBS File to Convert ? ";
  ASSERT_GE(expected.size(), 8u);
  ASSERT_EQ(expected[6], prompt + "LIST.BBS");
  ASSERT_GT(rows.size(), expected.size());
  for (std::size_t row = 0; row < 6; ++row) EXPECT_EQ(rows[row], expected[row]) << "row " << row;
  EXPECT_EQ(rows[6], prompt + "LI") << "the prompt at the stop";
  const std::size_t again = rows.size() - (expected.size() - 6);
  for (std::size_t row = 7; row < again; ++row) {
    EXPECT_EQ(rows[row].find("Convert ?"), std::string::npos) << "the shell's: " << rows[row];
    EXPECT_NE(rows[row].rfind("ST", 0), 0u) << "nothing typed lands here: " << rows[row];
  }
  for (std::size_t row = again; row < rows.size(); ++row) {
    EXPECT_EQ(rows[row], expected[row - again + 6]) << "row " << row;
  }
}

TEST_F(TerminalKinds, LineModeBreakPrintsItsPromptsLineOnce) {
  TmuxTerminal terminal(lineModeCommand(), directory.path());
  ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ?"));
  terminal.type("AB");
  ASSERT_TRUE(terminal.waitForText("Convert ? AB"));
  terminal.press("C-c");
  ASSERT_TRUE(terminal.waitForText("Hit any key to return to system"));
  ASSERT_TRUE(waitForFinishedFile(directory.path() / "pid.txt"));
  ASSERT_TRUE(waitUntilPolling(std::atoi(directory.read("pid.txt").c_str())));
  terminal.type("x");
  ASSERT_TRUE(terminal.waitForText("RUN OVER"));
  // The redirected run's lines, with the key wait's line on the row below
  // the prompt, where the screen has it.
  Rows expected = linesOf(runProgramIn(directory, "catform", "AB\x03").output);
  ASSERT_GE(expected.size(), 8u);
  ASSERT_EQ(expected[6], "Name of .BBS File to Convert ? AB*Break*");
  ASSERT_EQ(expected[7], "");
  expected[7] = "Hit any key to return to system";
  EXPECT_EQ(rowsBefore(terminal.screen(), "RUN OVER"), expected);
}

TEST_F(TerminalKinds, ATypedCharacterTheCodePageLacksBeepsAndLeavesTheReplyAsShown) {
  for (const char* term : {"xterm", "vt100", "dumb"}) {
    SCOPED_TRACE(term);
    ScratchDirectory run;
    run.write("LIST.BBS", kListing);
    TmuxTerminal terminal(catformCommand("TERM=" + std::string(term) + " LANG=C.UTF-8"),
                          run.path());
    ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ?"));
    terminal.type("LIST");
    ASSERT_TRUE(terminal.waitForText("Convert ? LIST"));
    EXPECT_FALSE(terminal.bellRang());
    terminal.type("\xe6\x97\xa5\xe6\x9c\xac");  // 日本
    EXPECT_TRUE(terminal.waitForBell()) << "each refused character beeps";
    terminal.type(".BBS");
    // The reply holds what the screen shows, and that is the file opened.
    ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ? LIST.BBS"));
    answerAndFinish(terminal, run, "");
    EXPECT_EQ(run.read("NEW.DIR"), kConverted);
  }
}

TEST(RedirectedOutput, EveryEndLeavesTheLastLineEnded) {
  ScratchDirectory directory;
  directory.write("LIST.BBS", kListing);
  for (const char* keys : {"LIST", "MISSING.BBS\r", "LIST.BBS\r2\r"}) {
    SCOPED_TRACE(keys);
    const ProgramResult result = runProgramIn(directory, "catform", keys);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_FALSE(result.output.empty());
    EXPECT_EQ(result.output.back(), '\n');
  }
}

}  // namespace
}  // namespace bbs::testing
