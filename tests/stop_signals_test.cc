// The programs stopped from outside while they convert, in a real terminal
// (a private tmux window of 80x25): SIGTERM, SIGHUP and SIGINT each end the
// program with that signal, after every line converted so far has reached
// the disk whole, with the listing untouched and `stty -g` reading the same
// after the program as before it.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/file_events.h"
#include "tests/support/lines.h"
#include "tests/support/process_state.h"
#include "tests/support/program_run.h"
#include "tests/support/shell_quote.h"
#include "tests/support/terminal_hold.h"
#include "tests/support/tmux_terminal.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

/// The first `lines` lines of the text, line ends included.
Bytes firstLines(const Bytes& text, std::size_t lines) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < lines; ++i) end = text.find("\r\n", end) + 2;
  return text.substr(0, end);
}

class StopSignalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not available";
  }

  /// Starts the program in the terminal between two `stty -g`.
  std::unique_ptr<TmuxTerminal> start(const Bytes& program) {
    const Bytes command = "stty -g > before.txt; LANG=C.UTF-8 " +
                          shellQuoted(programPath(program)) +
                          "; echo $? > status.txt; stty -g > after.txt; sleep 600";
    return std::make_unique<TmuxTerminal>(command, directory.path());
  }

  /// The process id of the program the terminal's shell started, once the
  /// program has shown its first prompt (so that it runs); -1 when the
  /// shell's child is not the program.
  static int programProcess(const TmuxTerminal& terminal, const Bytes& program) {
    const int shell = terminal.processId();
    const fs::path children =
        "/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children";
    const int child = std::atoi(fileBytes(children).c_str());
    if (child > 0 && fileBytes("/proc/" + std::to_string(child) + "/comm") == program + "\n") {
      return child;
    }
    return -1;
  }

  /// Waits for the program's end and the second `stty -g`; its exit status.
  int waitForEnd() { return waitForNotedEnd(directory.path()); }

  ScratchDirectory directory;
};

Bytes filesListing(int lines) {
  Bytes listing;
  for (int i = 0; i < lines; ++i) {
    listing +=
        "FILE" + std::to_string(1000 + i) + ".ZIP  A file numbered " + std::to_string(i) + "\r\n";
  }
  return listing;
}

TEST_F(StopSignalTest, CatformWritesOutEveryConvertedLine) {
  // The listing comes through a named pipe: the test hands over 1000 lines
  // and holds the rest back, so the program is known to have converted
  // exactly those when the signal comes, and to be waiting for more.
  const Bytes lines = filesListing(1000);
  Bytes converted;
  {
    ScratchDirectory plain;
    plain.write("LIST.BBS", lines);
    ASSERT_EQ(runProgramIn(plain, "catform", "LIST.BBS\r1\r").exitCode, 0);
    converted = plain.read("NEW.DIR");
  }
  for (int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE("signal " + std::to_string(signalNumber));
    for (const char* name : {"TEMP.$$$", "LIST.BBS", "status.txt", "after.txt"}) {
      fs::remove(directory.path() / name);
    }
    ASSERT_EQ(::mkfifo((directory.path() / "LIST.BBS").c_str(), 0644), 0);
    // Both ends at once, so that neither this open nor the program's waits.
    const int pipe = ::open((directory.path() / "LIST.BBS").c_str(), O_RDWR);
    ASSERT_GE(pipe, 0);
    auto terminal = start("catform");
    ASSERT_TRUE(terminal->waitForText("Name of .BBS File"));
    const int program = programProcess(*terminal, "catform");
    ASSERT_GT(program, 0);
    terminal->type("LIST.BBS");
    terminal->press("Enter");
    ASSERT_TRUE(terminal->waitForText("temp.$$$"));
    terminal->type("1");
    terminal->press("Enter");
    ASSERT_EQ(::write(pipe, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ASSERT_TRUE(waitUntilWaitingForMore(program, pipe));
    ::kill(program, signalNumber);
    EXPECT_EQ(waitForEnd(), 128 + signalNumber);
    ::close(pipe);
    expectTerminalModesRestored(directory.path());
    EXPECT_EQ(fileBytes(directory.path() / "TEMP.$$$"), converted);
    EXPECT_FALSE(fs::exists(directory.path() / "NEW.DIR"));
  }
}

TEST_F(StopSignalTest, NamefitWritesOutWholeLinesAndLeavesTheListing) {
  // The conversion pass reads the listing as the first pass saw it, so
  // nothing the test writes can hold it: the terminal's output is held
  // instead, and the run waits at each frame it draws until the test lets
  // it draw.  It is let on frame by frame until the converted listing has
  // lines, and signalled while it waits at a frame, its pass unfinished.
  Bytes listing;
  Bytes folded;
  for (int i = 0; i < 600000; ++i) {
    const Bytes rest =
        std::to_string(1000000 + i) + ".ZIP 'System' A file numbered " + std::to_string(i) + "\r\n";
    listing += "F~" + rest;
    folded += "F_" + rest;
  }
  directory.write("LIST.DIR", listing);
  for (int signalNumber : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signalNumber));
    for (const char* name : {"LIST.NEW", "CHANGE.TMP", "status.txt", "after.txt"}) {
      fs::remove(directory.path() / name);
    }
    auto terminal = start("namefit");
    ASSERT_TRUE(terminal->waitForText("Name of input List"));
    const int program = programProcess(*terminal, "namefit");
    ASSERT_GT(program, 0);
    TerminalHold screen(terminal->terminalPath());
    terminal->type("LIST.DIR");
    terminal->press("Enter");
    ASSERT_TRUE(terminal->waitForText("This program will create a file named: LIST.NEW"));
    screen.hold();
    // The converted listing, written beside its name until its close, has
    // lines once the conversion pass has begun.
    auto converting = [&] {
      for (const auto& entry : fs::directory_iterator(directory.path())) {
        std::error_code missing;
        if (entry.path().filename().string().starts_with(".~LIST.NEW.") &&
            fs::file_size(entry.path(), missing) >= 4096 && !missing) {
          return true;
        }
      }
      return false;
    };
    ASSERT_TRUE(screen.letOnUntil(program, converting,
                                  std::chrono::steady_clock::now() + std::chrono::seconds(60)))
        << "no lines converted";
    ::kill(program, signalNumber);
    screen.release();
    EXPECT_EQ(waitForEnd(), 128 + signalNumber);
    expectTerminalModesRestored(directory.path());
    const Bytes written = fileBytes(directory.path() / "LIST.NEW");
    const std::size_t lines = occurrences(written, kCrLf);
    EXPECT_GT(lines, 0u);
    EXPECT_LT(lines, 600000u) << "the signal came too late to stop the pass";
    EXPECT_EQ(written, firstLines(folded, lines)) << "whole lines, and only those";
    const Bytes changes = fileBytes(directory.path() / "CHANGE.TMP");
    EXPECT_EQ(occurrences(changes, kCrLf), lines) << "one change-list entry per converted line";
    EXPECT_EQ(changes.size(), lines * 29);
    EXPECT_EQ(directory.read("LIST.DIR"), listing);
  }
}

}  // namespace
}  // namespace bbs::testing
