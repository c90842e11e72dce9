// The programs at the edges of a real terminal (a private tmux window): a
// signal from outside of any kind that ends a process, a write past the
// file size limit, an end while the window is too small for the screen, a
// resize that comes without SIGWINCH, keys typed while no prompt waits, and
// key sequences that a slow link splits.  Each case reads what the operator
// would: the screen, `stty -g` before and after, and the exit status the
// shell sees.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/process_state.h"
#include "tests/support/program_run.h"
#include "tests/support/shell_quote.h"
#include "tests/support/tmux_terminal.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::string>;

constexpr const char* kListing = "FOO.ZIP     [0]    The first file\r\n";

/// A type 1 listing of the lines, each of about 60 bytes.
std::string typeOneListing(int lines) {
  std::string listing;
  for (int i = 0; i < lines; ++i) {
    listing += "FILE" + std::to_string(100000 + i) + ".ZIP    12345  01-02-94  A file numbered " +
               std::to_string(i) + "\r\n";
  }
  return listing;
}

/// The row (from 0) that holds the text; -1 when none does.
int rowOf(const Rows& screen, const std::string& text) {
  for (std::size_t row = 0; row < screen.size(); ++row) {
    if (screen[row].find(text) != std::string::npos) return static_cast<int>(row);
  }
  return -1;
}

/// A program started in a terminal by a shell that notes `stty -g` before
/// and after it, its process id and its exit status, and then says so.
class EdgeRun {
 public:
  /// Runs the program (with arguments and the environment's settings before
  /// it) in the directory, after the shell commands in `before`.
  EdgeRun(const ScratchDirectory& directory, const std::string& program,
          const std::string& before = "", int columns = 80, int rows = 25,
          const std::string& launcher = "")
      : directory_(directory) {
    const std::string command = "ulimit -c 0; " + before + "stty -g > before.txt; " + launcher +
                                "sh -c 'echo $$ > pid.txt; exec env LANG=C.UTF-8 \"$0\"' " +
                                shellQuoted(programPath(program)) +
                                "; echo $? > status.txt; stty -g > after.txt; "
                                "echo SHELL GOES ON; exec sleep 600";
    terminal_ = std::make_unique<TmuxTerminal>(command, directory.path(), columns, rows);
  }

  TmuxTerminal& terminal() { return *terminal_; }

  /// The program's process id, once its shell has noted it.
  int processId() { return waitForNotedProcessId(directory_.path()); }

  /// Waits for the end and the second `stty -g`; the exit status.
  int waitForEnd() { return waitForNotedEnd(directory_.path()); }

  /// True once the program has ended and the shell has gone on.
  bool ended() const { return fs::exists(directory_.path() / "after.txt"); }

 private:
  const ScratchDirectory& directory_;
  std::unique_ptr<TmuxTerminal> terminal_;
};

/// Presses a key at the failure report's key wait, once the program waits.
void pressAtKeyWait(EdgeRun& program) {
  ASSERT_TRUE(program.terminal().waitForText("Hit any key to return to system"));
  ASSERT_TRUE(waitUntilPolling(program.processId()));
  program.terminal().type("x");
}

class TerminalEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not available";
  }
  ScratchDirectory directory;
};

TEST_F(TerminalEdges, EverySignalThatEndsTheProcessPutsTheTerminalBack) {
  enum class When { AtTheNamePrompt, WhileConverting };
  const int signals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF,
                         SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL};
  for (When when : {When::AtTheNamePrompt, When::WhileConverting}) {
    for (int signalNumber : signals) {
      SCOPED_TRACE(std::string(when == When::AtTheNamePrompt ? "at the name prompt, "
                                                             : "while converting, ") +
                   strsignal(signalNumber));
      ScratchDirectory run;
      int pipe = -1;
      if (when == When::WhileConverting) {
        // The listing comes through a named pipe that the test holds open:
        // the program converts what it is given and waits for more.
        ASSERT_EQ(::mkfifo((run.path() / "LIST.BBS").c_str(), 0644), 0);
        pipe = ::open((run.path() / "LIST.BBS").c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(pipe, 0);
      }
      EdgeRun program(run, "catform");
      ASSERT_TRUE(program.terminal().waitForText("Name of .BBS File to Convert ?"));
      const int process = program.processId();
      ASSERT_GT(process, 0);
      if (when == When::WhileConverting) {
        program.terminal().type("LIST.BBS");
        program.terminal().press("Enter");
        ASSERT_TRUE(program.terminal().waitForText("temp.$$$"));
        program.terminal().type("1");
        program.terminal().press("Enter");
        const std::string lines = typeOneListing(100);
        ASSERT_EQ(::write(pipe, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
        ASSERT_TRUE(waitUntilWaitingForMore(process, pipe));
      } else {
        program.terminal().type("LIST");
        ASSERT_TRUE(program.terminal().waitForText("Convert ? LIST"));
      }
      ::kill(process, signalNumber);
      EXPECT_EQ(program.waitForEnd(), 128 + signalNumber) << "the shell sees the signal";
      if (pipe >= 0) ::close(pipe);
      expectTerminalModesRestored(run.path());
      // The shell goes on below the screen, on a row of its own.
      ASSERT_TRUE(program.terminal().waitForText("SHELL GOES ON"));
      const Rows screen = program.terminal().screen();
      const int shellRow = rowOf(screen, "SHELL GOES ON");
      EXPECT_GT(shellRow, rowOf(screen, "SELECT NUMBER FOR FILES.BBS TYPE"));
      EXPECT_EQ(screen[static_cast<std::size_t>(shellRow)].find_first_not_of(' '), 0u);
    }
  }
}

TEST_F(TerminalEdges, AWritePastTheFileSizeLimitIsAFullDisk) {
  // 100 blocks of 512 bytes: the work listing reaches the limit part-way.
  directory.write("LIST.BBS", typeOneListing(5000));
  EdgeRun program(directory, "catform", "ulimit -f 100; ");
  ASSERT_TRUE(program.terminal().waitForText("Name of .BBS File to Convert ?"));
  program.terminal().type("LIST.BBS");
  program.terminal().press("Enter");
  ASSERT_TRUE(program.terminal().waitForText("temp.$$$"));
  program.terminal().type("1");
  program.terminal().press("Enter");
  ASSERT_TRUE(program.terminal().waitForText("Disk full in module CATFORM"));
  pressAtKeyWait(program);
  EXPECT_EQ(program.waitForEnd(), 0);
  expectTerminalModesRestored(directory.path());
  const std::string written = directory.read("TEMP.$$$");
  EXPECT_EQ(written.size(), 51200u) << "every byte up to the limit";
}

TEST(FileSizeLimit, TheCommandLineReportsAFullDisk) {
  ScratchDirectory directory;
  directory.write("LIST.BBS", typeOneListing(5000));
  ChildStart start;
  start.arguments = {"sh", "-c", "ulimit -f 100; exec \"$0\" -t 1 LIST.BBS",
                     programPath("catform")};
  start.folder = directory.path();
  start.output = ChildStream::File;
  start.errors = ChildStream::File;
  const ChildRun run = runChild(start, std::chrono::seconds(20));
  EXPECT_EQ(run.exitCode, 1) << "a failure, not the signal";
  EXPECT_EQ(run.errors.rfind("catform: Disk full", 0), 0u) << run.errors;
}

TEST_F(TerminalEdges, AnEndInAWindowTooSmallStillShowsTheOutcome) {
  enum class Then { KeyAtTheNotice, WindowLargeAgain };
  struct Case {
    const char* name;
    const char* listing;  // typed at the name prompt
    bool waitsForKey;     // a failure report's key wait follows
    Then then;
    const char* outcome;  // what the operator must get to see
  } cases[] = {
      {"failure, a key pressed at the notice", "NONE.BBS", true, Then::KeyAtTheNotice,
       "File not found in module CATFORM"},
      {"failure, the window large again", "NONE.BBS", true, Then::WindowLargeAgain,
       "File not found in module CATFORM"},
      {"regular end", "LIST.BBS", false, Then::KeyAtTheNotice, "Finished Conversion"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory run;
    run.write("LIST.BBS", kListing);
    EdgeRun program(run, "catform");
    TmuxTerminal& terminal = program.terminal();
    ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ?"));
    terminal.type(c.listing);
    if (!c.waitsForKey) {
      terminal.press("Enter");
      ASSERT_TRUE(terminal.waitForText("temp.$$$"));
      terminal.type("2");
    }
    terminal.resize(70, 24);
    ASSERT_TRUE(terminal.waitForText("The terminal is 70x24; this program needs 80x24."));
    terminal.press("Enter");
    if (c.waitsForKey) {
      if (c.then == Then::WindowLargeAgain) {
        terminal.resize(80, 25);
        EXPECT_TRUE(terminal.waitForText(c.outcome));
        EXPECT_TRUE(terminal.waitForText("Hit any key to return to system"));
        EXPECT_EQ(rowOf(terminal.screen(), "SELECTIONS :"), 8) << "the whole screen is back";
        pressAtKeyWait(program);
      } else {
        // The report is made while the notice stands; the key ends it all.
        ASSERT_TRUE(waitUntilKeyWait(program.processId()));
        terminal.type("x");
      }
    }
    EXPECT_EQ(program.waitForEnd(), 0);
    EXPECT_TRUE(terminal.waitForText(c.outcome));
    expectTerminalModesRestored(run.path());
  }
}

TEST_F(TerminalEdges, AnEndInANarrowWindowWrapsEachRowWhole) {
  struct Case {
    const char* name;
    const char* program;
    const char* prompt;   // the question the name is typed at
    const char* listing;  // typed there
    bool waitsForKey;     // a failure report's key wait follows
    const char* whole;    // a row wider than the window, to be seen whole
    const char* behind;   // what stands behind it on its row, if anything
  } cases[] = {
      {"NAMEFIT's regular end, a row that ends in column 67", "namefit", "<Eg: FNAME.EXT> ?",
       "LIST.DIR", false, "Directory Processed .........", ""},
      {"CATFORM's failure report, over the rest of a menu row", "catform",
       "Name of .BBS File to Convert ?", "NONE.BBS", true,
       "File not found in module CATFORM  at address ", "DESCRIPTION ."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory run;
    run.write("LIST.DIR", "README.TXT 1\r\nA~B 7\r\n");
    EdgeRun program(run, c.program);
    TmuxTerminal& terminal = program.terminal();
    ASSERT_TRUE(terminal.waitForText(c.prompt));
    terminal.type(c.listing);
    terminal.resize(60, 20);
    ASSERT_TRUE(terminal.waitForText("The terminal is 60x20; this program needs 80x24."));
    terminal.press("Enter");
    if (c.waitsForKey) {
      ASSERT_TRUE(waitUntilKeyWait(program.processId()));
      terminal.type("x");
    }
    EXPECT_EQ(program.waitForEnd(), 0);
    ASSERT_TRUE(terminal.waitForText("SHELL GOES ON"));
    // Below the notice, the rows that tell the outcome: wrapped at 60
    // columns, nothing of them lost.
    const Rows screen = terminal.screen();
    const int notice = rowOf(screen, "The terminal is 60x20");
    const int shell = rowOf(screen, "SHELL GOES ON");
    ASSERT_GE(notice, 0);
    std::string joined;
    for (int row = notice + 1; row < shell; ++row) {
      const std::string& line = screen[static_cast<std::size_t>(row)];
      joined += line.substr(0, line.find_last_not_of(' ') + 1);
    }
    const std::size_t whole = joined.find(c.whole);
    ASSERT_NE(whole, std::string::npos) << joined;
    EXPECT_NE(joined.find(c.behind, whole + std::string(c.whole).size()), std::string::npos)
        << joined;
  }
}

TEST_F(TerminalEdges, AResizeWithoutSigwinchIsNoticed) {
  // setsid: the program has no controlling terminal, so a resize of its
  // window sends it no SIGWINCH.
  directory.write("LIST.BBS", kListing);
  EdgeRun program(directory, "catform", "", 80, 25, "setsid -w ");
  TmuxTerminal& terminal = program.terminal();
  ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ?"));
  terminal.type("LI");
  ASSERT_TRUE(terminal.waitForText("Convert ? LI"));
  terminal.resize(60, 20);
  EXPECT_TRUE(terminal.waitForText("The terminal is 60x20; this program needs 80x24."));
  terminal.resize(80, 25);
  EXPECT_TRUE(terminal.waitForText("Name of .BBS File to Convert ? LI"));
  EXPECT_EQ(terminal.cursorRow(), 7);
  EXPECT_EQ(terminal.cursorColumn(), 34);
  terminal.type("ST.BBS");
  terminal.press("Enter");
  ASSERT_TRUE(terminal.waitForText("temp.$$$"));
  terminal.type("2");
  terminal.press("Enter");
  EXPECT_EQ(program.waitForEnd(), 0);
  EXPECT_TRUE(terminal.waitForText(" Finished Conversion"));
  EXPECT_EQ(directory.read("NEW.DIR"), "FOO.ZIP FOO.ZIP 'System' The first file\r\n");
  expectTerminalModesRestored(directory.path());
}

TEST_F(TerminalEdges, KeysTypedDuringAConversionNeverReachTheShell) {
  ASSERT_EQ(::mkfifo((directory.path() / "LIST.BBS").c_str(), 0644), 0);
  const int pipe = ::open((directory.path() / "LIST.BBS").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(pipe, 0);
  // After the program the shell reads one line: the first it is given.
  const std::string command = "stty -g > before.txt; env LANG=C.UTF-8 " +
                              shellQuoted(programPath("catform")) +
                              "; echo $? > status.txt; stty -g > after.txt; IFS= read -r line; "
                              "echo \"$line\" > read.tmp; mv read.tmp read.txt; exec sleep 600";
  TmuxTerminal terminal(command, directory.path());
  ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ?"));
  terminal.type("LIST.BBS");
  terminal.press("Enter");
  ASSERT_TRUE(terminal.waitForText("temp.$$$"));
  terminal.type("2");
  terminal.press("Enter");
  // The program waits for the listing's next lines: no prompt waits.
  const std::string line = "FOO.ZIP     [0]    The first file\r\n";
  ASSERT_EQ(::write(pipe, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  terminal.type("echo LEAKED");
  terminal.press("Enter");
  (void)terminal.cursorRow();  // tmux has handed the keys to the terminal
  ::close(pipe);
  EXPECT_TRUE(waitForFinishedFile(directory.path() / "after.txt"));
  EXPECT_EQ(directory.read("status.txt"), "0\n");
  expectTerminalModesRestored(directory.path());
  terminal.type("FRESH");
  terminal.press("Enter");
  ASSERT_TRUE(waitForFinishedFile(directory.path() / "read.txt"));
  EXPECT_EQ(directory.read("read.txt"), "FRESH\n");
}

TEST_F(TerminalEdges, SequencesSplitBySlowLinksAreDecodedWhole) {
  struct Case {
    const char* name;
    const char* before;  // typed first
    const char* first;   // sent, then 100 ms later
    const char* second;
    const char* after;  // typed last
    const char* shown;  // the reply as the prompt row shows it (overwrite mode)
  } cases[] = {
      {"Left split after its Esc", "ABCD", "\x1b", "[D", "x", "Convert ? ABCx  "},
      {"Left split inside", "ABCD", "\x1b[", "D", "x", "Convert ? ABCx  "},
      {"a UTF-8 letter split", "AB", "\xc3", "\xa9", "C", "Convert ? AB\xc3\251C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory run;
    EdgeRun program(run, "catform");
    TmuxTerminal& terminal = program.terminal();
    ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ?"));
    terminal.type(c.before);
    terminal.send(c.first);
    // The slow link itself, no wait for anything: a gap in the input, well
    // within the wait for the rest of a sequence, that splits the sequence
    // across the program's reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    terminal.send(c.second);
    terminal.type(c.after);
    EXPECT_TRUE(terminal.waitForText(c.shown));
    terminal.press("C-c");
    pressAtKeyWait(program);
    EXPECT_EQ(program.waitForEnd(), 0);
  }
}

TEST_F(TerminalEdges, ALoneEscStillClearsTheReply) {
  EdgeRun program(directory, "catform");
  TmuxTerminal& terminal = program.terminal();
  ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ?"));
  terminal.type("ABC");
  ASSERT_TRUE(terminal.waitForText("Convert ? ABC"));
  terminal.press("Escape");
  // Nothing follows the Esc: once the wait has run out, the reply is gone.
  EXPECT_TRUE(terminal.waitForText("Convert ?          "));
  terminal.type("Z");
  EXPECT_TRUE(terminal.waitForText("Convert ? Z  "));
  terminal.press("C-c");
  pressAtKeyWait(program);
  EXPECT_EQ(program.waitForEnd(), 0);
}

/// A run of a program in a pseudo-terminal of its own (80x25), with every
/// byte it writes to the terminal kept.
class PseudoTerminalRun {
 public:
  /// Starts the program in the directory with TERM set to the type and
  /// the environment's other settings (LANG=C.UTF-8 unless told).
  PseudoTerminalRun(const fs::path& directory, const std::string& program,
                    const std::string& terminalType,
                    const std::vector<std::pair<std::string, std::string>>& settings = {})
      : process_([&] {
          ChildStart start;
          start.arguments = {programPath(program)};
          start.settings = {"TERM=" + terminalType, "LANG=C.UTF-8"};
          for (const auto& [name, value] : settings) start.settings.push_back(name + "=" + value);
          start.folder = directory;
          start.terminal = TerminalSize{80, 25};
          return start;
        }()) {
    EXPECT_TRUE(process_.started());
  }

  /// Reads what the program writes until the text has come after what
  /// the last wait found (true) or the terminal has closed or 20 seconds
  /// have passed (false).
  bool readUntil(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    if (!process_.waitForOutput(text, deadline, searchedUpTo_)) return false;
    searchedUpTo_ = process_.output().find(text, searchedUpTo_) + text.size();
    return true;
  }
  /// Types the bytes.
  void type(const std::string& bytes) { EXPECT_TRUE(process_.sendInput(bytes)); }
  /// Reads everything up to the program's end; its exit code, or -1 when
  /// it did not end within 20 seconds (it is then killed).
  int finish() {
    if (!process_.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(20))) {
      process_.kill();
      return -1;
    }
    return process_.exitCode();
  }
  pid_t processId() const { return process_.processId(); }
  const std::string& output() const { return process_.output(); }

 private:
  ChildProcess process_;
  std::size_t searchedUpTo_ = 0;
};

TEST(LineModeAndRedirectedOutput, ALongListingCostsAboutWhatTheScreenDoes) {
  ScratchDirectory directory;
  directory.write("LIST.BBS", typeOneListing(100000));
  auto inTerminal = [&](const std::string& type) {
    PseudoTerminalRun run(directory.path(), "catform", type);
    EXPECT_TRUE(run.readUntil("Name of .BBS File to Convert ? "));
    run.type("LIST.BBS\r");
    EXPECT_TRUE(run.readUntil("TYPE :"));
    EXPECT_TRUE(run.readUntil("? "));
    run.type("1\r");
    EXPECT_EQ(run.finish(), 0);
    return run.output();
  };
  const std::string screen = inTerminal("xterm");
  std::string lineMode = inTerminal("dumb");
  // The terminal sends each line end as CR LF.
  lineMode.erase(std::remove(lineMode.begin(), lineMode.end(), '\r'), lineMode.end());
  const std::string redirected = runProgramIn(directory, "catform", "LIST.BBS\r1\r").output;
  std::printf("bytes written for 100,000 lines: screen %zu, line mode %zu, redirected %zu\n",
              screen.size(), lineMode.size(), redirected.size());
  for (const auto& [kind, stream] :
       {std::pair{"line mode", lineMode}, std::pair{"redirected", redirected}}) {
    SCOPED_TRACE(kind);
    EXPECT_LT(stream.size(), screen.size() + 4096);
    // The counter stands with its label, and its last value is there.
    EXPECT_NE(stream.find("Currently Converting Line Number  : 100000\n"), std::string::npos)
        << stream;
    EXPECT_EQ(stream.find("Currently Converting Line Number  :\n"), std::string::npos);
    // The type is asked with its question, after the name.
    const std::size_t name = stream.find("Name of .BBS File to Convert ? LIST.BBS");
    const std::size_t type = stream.find("SELECT NUMBER FOR FILES.BBS TYPE :? 1");
    EXPECT_NE(name, std::string::npos);
    EXPECT_NE(type, std::string::npos);
    EXPECT_LT(name, type);
    EXPECT_NE(stream.find(" Finished Conversion"), std::string::npos);
  }
}

TEST(Locales, AnEightBitLocaleTypesAndShowsItsOwnCharacters) {
  ScratchDirectory locales;
  ChildStart make;
  // clang-format off
  make.arguments = {"localedef", "-c", "-i", "fr_FR", "-f", "ISO-8859-1",
                    (locales.path() / "fr_FR.ISO-8859-1").string()};
  // clang-format on
  make.errors = ChildStream::Nothing;
  if (findOnPath("localedef").empty() || runChild(make, std::chrono::seconds(60)).exitCode != 0) {
    GTEST_SKIP() << "localedef cannot make an ISO-8859-1 locale";
  }
  ScratchDirectory directory;
  // The C library's newlocale keeps the LOCPATH it has split up for good: in
  // the sanitized build that is no leak of the program's.
  const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
  PseudoTerminalRun run(
      directory.path(), "catform", "xterm",
      {{"LOCPATH", locales.path().string()},
       {"LANG", "fr_FR.ISO-8859-1"},
       {"ASAN_OPTIONS",
        std::string(sanitizerOptions == nullptr ? "" : sanitizerOptions) + ":detect_leaks=0"}});
  ASSERT_TRUE(run.readUntil("Name of .BBS File to Convert ? "));
  run.type("CAF\xe9");  // é in ISO-8859-1: code page 437's 130
  // The echo (a frame for each key) is the locale's é, not a look-alike
  // or UTF-8.
  EXPECT_TRUE(run.readUntil("\xe9"));
  run.type("\x03");  // the break
  ASSERT_TRUE(run.readUntil("Hit any key"));
  ASSERT_TRUE(waitUntilPolling(run.processId()));
  run.type("x");
  EXPECT_EQ(run.finish(), 0);
  EXPECT_EQ(run.output().find("\xc3\xa9"), std::string::npos) << "no UTF-8";
}

TEST(Locales, AMissingLocaleThatNamesUtf8StillGetsUtf8) {
  ScratchDirectory directory;
  directory.write("LIST.DIR", "A~B.ZIP 'System' one\r\n");
  PseudoTerminalRun run(directory.path(), "namefit", "xterm",
                        {{"LANG", "xx_NOWHERE.UTF-8"}, {"LC_ALL", ""}, {"LC_CTYPE", ""}});
  ASSERT_TRUE(run.readUntil("<Eg: FNAME.EXT> ?"));
  run.type("LIST.DIR\r");
  EXPECT_EQ(run.finish(), 0);
  EXPECT_NE(run.output().find("\xe2\x96\x8c"), std::string::npos)
      << "the progress mark as UTF-8, not '#'";
}

}  // namespace
}  // namespace bbs::testing
