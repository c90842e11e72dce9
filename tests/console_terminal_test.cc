// The console in a real terminal: the console demo runs in a private tmux
// window of 80x25 (tests/support/tmux_terminal.h), is typed at and signalled
// as an operator would, and leaves its model behind in a file.  What the
// terminal shows must be what the model holds, and `stty -a` must read the
// same before and after the program, whichever way it ended.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/process_state.h"
#include "tests/support/program_run.h"
#include "tests/support/sanitizer_report.h"
#include "tests/support/shell_quote.h"
#include "tests/support/tmux_terminal.h"

namespace bbs::testing {
namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

class ConsoleTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not available";
  }

  /// Starts the demo in a terminal of the size, between two `stty -a`.
  std::unique_ptr<TmuxTerminal> start(const std::string& arguments = "", int columns = 80,
                                      int rows = 25) {
    const std::string command =
        "stty -a > before.txt; CONSOLE_DEMO_PID_FILE=pid.txt LANG=C.UTF-8 " +
        shellQuoted(programPath("console_demo")) + " model.txt " + arguments +
        "; echo $? > status.txt; stty -a > after.txt; sleep 600";
    return std::make_unique<TmuxTerminal>(command, directory.path(), columns, rows);
  }

  /// Waits for the demo to have shown its prompt; its process id.
  int waitForPrompt() { return waitForNotedProcessId(directory.path()); }

  /// Waits for the demo and the second `stty -a`; the demo's exit status.
  int waitForEnd() { return waitForNotedEnd(directory.path()); }

  /// The terminal's 25 rows and cursor must be those the model file holds.
  void expectScreenIsTheModel(const TmuxTerminal& terminal) {
    const auto model = lines(fileBytes(directory.path() / "model.txt"));
    ASSERT_EQ(model.size(), 26u);
    const auto screen = terminal.screen();
    for (int row = 0; row < 25; ++row) {
      SCOPED_TRACE("row " + std::to_string(row + 1));
      EXPECT_EQ(screen[static_cast<std::size_t>(row)], model[static_cast<std::size_t>(row)]);
    }
    int row = 0;
    int column = 0;
    std::sscanf(model[25].c_str(), "cursor %d %d", &row, &column);
    EXPECT_EQ(terminal.cursorRow(), row);
    EXPECT_EQ(terminal.cursorColumn(), column);
  }

  ScratchDirectory directory;
};

TEST_F(ConsoleTerminalTest, ScreenIsTheModelAndModesComeBack) {
  auto terminal = start();
  waitForPrompt();
  terminal->waitForText("Your name?");
  EXPECT_EQ(terminal->cursorRow(), 24);
  EXPECT_EQ(terminal->cursorColumn(), 12);
  terminal->type("Operatr");
  terminal->press("Left IC");  // IC: tmux's name for Ins
  terminal->type("o");
  terminal->press("Enter");
  EXPECT_EQ(waitForEnd(), 0);
  expectScreenIsTheModel(*terminal);
  EXPECT_TRUE(terminal->waitForText("Hello, Operator."));
  expectTerminalModesRestored(directory.path());

  const auto attributes = terminal->screenWithAttributes();
  bool brownOnGreen = false;
  bool blinking = false;
  for (const auto& row : attributes) {
    brownOnGreen = brownOnGreen || row.find("\x1b[33m\x1b[42mbrown on green") != std::string::npos;
    blinking = blinking || row.find("\x1b[5m") != std::string::npos;
  }
  EXPECT_TRUE(brownOnGreen);
  EXPECT_TRUE(blinking);
}

TEST_F(ConsoleTerminalTest, CtrlCAtThePromptIsABreak) {
  auto terminal = start();
  waitForPrompt();
  terminal->waitForText("Your name?");
  terminal->type("abc");
  terminal->press("Home C-c");
  EXPECT_EQ(waitForEnd(), 0);
  EXPECT_TRUE(terminal->waitForText("Your name? abc*Break*"));
  expectScreenIsTheModel(*terminal);
  expectTerminalModesRestored(directory.path());
}

TEST_F(ConsoleTerminalTest, KeyWaitTakesALoneEscWithoutShowingIt) {
  auto terminal = start();
  const int pid = waitForPrompt();
  terminal->waitForText("Your name?");
  terminal->type("wait");
  terminal->press("Enter");
  ASSERT_TRUE(terminal->waitForText("Hit any key"));
  // It sits in its key wait, not on its way out.
  ASSERT_TRUE(waitUntilPolling(pid));
  EXPECT_EQ(fileBytes(directory.path() / "status.txt"), "");  // still waiting
  terminal->press("Escape");
  EXPECT_EQ(waitForEnd(), 0);
  EXPECT_TRUE(terminal->waitForText("Key taken"));
  expectScreenIsTheModel(*terminal);
  expectTerminalModesRestored(directory.path());
}

TEST_F(ConsoleTerminalTest, SignalsFromOutsideRestoreTheModes) {
  for (int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE("signal " + std::to_string(signalNumber));
    std::filesystem::remove(directory.path() / "pid.txt");
    std::filesystem::remove(directory.path() / "after.txt");
    std::filesystem::remove(directory.path() / "status.txt");
    auto terminal = start();
    const int pid = waitForPrompt();
    ASSERT_GT(pid, 0);
    ::kill(pid, signalNumber);
    EXPECT_EQ(waitForEnd(), 128 + signalNumber);
    expectTerminalModesRestored(directory.path());
  }
}

TEST_F(ConsoleTerminalTest, ExceptionEscapingMainRestoresTheModes) {
  auto terminal = start("crash");
  waitForPrompt();
  terminal->waitForText("Your name?");
  terminal->type("x");
  terminal->press("Enter");
  EXPECT_EQ(waitForEnd(), 128 + SIGABRT);
  EXPECT_TRUE(terminal->waitForText("Your name? x"));
  expectTerminalModesRestored(directory.path());
}

TEST_F(ConsoleTerminalTest, TooSmallTerminalIsRefusedBeforeAnything) {
  auto terminal = start("", 60, 20);
  EXPECT_EQ(waitForEnd(), 1);
  // The whole refusal stands on one row even of so narrow a terminal.
  EXPECT_TRUE(terminal->waitForText("The terminal is 60x20; this program needs 80x24."));
  EXPECT_FALSE(std::filesystem::exists(directory.path() / "model.txt"));
  expectTerminalModesRestored(directory.path());
}

TEST(ConsoleStream, RedirectedOutputIsThePrintedCharacters) {
  ScratchDirectory directory;
  SanitizerReports reports("console_demo");
  ChildStart start;
  start.arguments = {programPath("console_demo"), "model.txt"};
  start.settings = reports.settings();
  start.folder = directory.path();
  start.input = ChildStream::Held;  // keys from a pipe, ended when they are all there
  start.output = ChildStream::Pipe;
  ChildProcess demo(start);
  ASSERT_TRUE(demo.started());
  EXPECT_TRUE(demo.sendInput("Bxo\bb\r"));
  demo.closeInput();
  ASSERT_TRUE(demo.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
  EXPECT_EQ(demo.exitCode(), 0);
  reports.check();
  const std::string& output = demo.output();
  EXPECT_EQ(output.find('\x1b'), std::string::npos);
  EXPECT_EQ(output.rfind("\xe2\x95\x94\xe2\x95\x90", 0), 0u);  // the box's corner, in UTF-8
  const std::string ending =
      "\nscrolled away\nLast row before the prompt\nYour name? Bxb\nHello, Bxb.\n";
  ASSERT_GE(output.size(), ending.size());
  EXPECT_EQ(output.substr(output.size() - ending.size()), ending);
}

TEST(ConsoleStream, ReaderGoingAwayDoesNotStopTheProgram) {
  ScratchDirectory directory;
  // The pipeline's status is head's: the sanitizer's report is what tells.
  SanitizerReports reports("console_demo");
  // The reader reads ten bytes and goes, while the program still writes.
  ChildStart start;
  start.arguments = {"sh", "-c",
                     "printf 'Bob\\r' | " + reports.shellPrefix() +
                         shellQuoted(programPath("console_demo")) +
                         " model.txt | head -c 10 >/dev/null"};
  start.folder = directory.path();
  const ChildRun run = runChild(start, std::chrono::seconds(60));
  EXPECT_EQ(run.exitCode, 0);
  reports.check();
  EXPECT_TRUE(directory.has("model.txt"));
}

}  // namespace
}  // namespace bbs::testing
