// Real-terminal test support: a program run in a private tmux server with
// one window of a fixed size (80x25 unless told otherwise), keys typed with
// send-keys and the screen read with capture-pane, as an operator would.
// tmux is given its arguments as a list, never through a shell.  A wait
// looks at the window again each time tmux tells of something new: the
// pane's output, copied by pipe-pane, and the end of its command, told by
// a pane-died hook, both into a named pipe the terminal reads.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/sanitizer_report.h"

namespace bbs::testing {

/// True when tmux can be started on this machine.
bool tmuxAvailable();

/// Checks that the terminal modes a test's shell command wrote to
/// before.txt in the directory before its program ran (`stty -a >
/// before.txt`) are the ones it wrote to after.txt once the program ended.
void expectTerminalModesRestored(const std::filesystem::path& directory);

class TmuxTerminal {
 public:
  /// Starts the shell command in the directory, in a window of the size.
  /// The window stays when the command ends, so its last screen can be read.
  /// In the sanitized build the test fails, when the terminal goes, with the
  /// report of any program of the command that the sanitizer stopped.
  TmuxTerminal(const std::string& shellCommand, const std::filesystem::path& directory,
               int columns = 80, int rows = 25);
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  /// Types the characters literally.
  void type(const std::string& characters) const;
  /// Presses named keys in tmux's words ("Enter", "C-c", "Left", "F1").
  void press(const std::string& keyNames) const;
  /// Sends the bytes as they are, escape sequences included.
  void send(const std::string& bytes) const;
  /// Gives the window a new size, as a resized terminal emulator does.
  void resize(int columns, int rows);

  /// The rows of the window as text (UTF-8), each padded to the full width.
  std::vector<std::string> screen() const;
  /// The rows with tmux's escape sequences for colours and attributes.
  std::vector<std::string> screenWithAttributes() const;
  /// Where the window's cursor stands, 1-based.
  int cursorRow() const;
  int cursorColumn() const;

  /// Waits, looking again at each output of the pane, until some row holds
  /// the text; false after timeoutMilliseconds.
  bool waitForText(const std::string& text, int timeoutMilliseconds = 10000) const;
  /// Waits, looking again at each output of the pane, until at least
  /// `rows` rows hold the text; false after timeoutMilliseconds.
  bool waitForRowsHolding(const std::string& text, int rows, int timeoutMilliseconds = 10000) const;
  /// True once the window's program has rung the bell (tmux's bell flag).
  bool bellRang() const;
  /// Waits, looking again at each output of the pane, until the bell has
  /// rung; false after timeoutMilliseconds.
  bool waitForBell(int timeoutMilliseconds = 10000) const;
  /// Waits, woken by tmux's word of its end, until the command has ended;
  /// false after timeoutMilliseconds.
  bool waitForExit(int timeoutMilliseconds = 20000) const;
  /// The ended command's exit status (-1 while it runs).
  int exitStatus() const;
  /// The process id of the command in the window.
  int processId() const;
  /// The path of the window's terminal device (the pseudo-terminal's).
  std::string terminalPath() const;
  /// Waits until the window's terminal hands keys over raw (no line
  /// editing, Enter left a carriage return), as a program that reads the
  /// keys itself sets it; false after timeoutMilliseconds.  Keys typed
  /// before then are edited and translated by the terminal instead.
  bool waitUntilRaw(int timeoutMilliseconds = 60000) const;
  /// From now on, every key typed, pressed or sent waits first (once) until
  /// the terminal is raw: for a program that sets it so only as it begins
  /// to read keys (Wine's console), whose keys would otherwise race that.
  void keysOnlyOnceRaw() { keysWaitForRaw_ = true; }

 private:
  /// Waits until the terminal is raw, the first time a key goes when
  /// keysOnlyOnceRaw() asked for that.
  void awaitRawForKeys() const;
  /// Runs one tmux command (or several, between ";" arguments) on this
  /// terminal's server; what it printed.
  std::string tmux(const std::vector<std::string>& arguments) const;
  /// True when the window's command has ended.
  bool ended() const;
  /// Waits until `holds` is true, looking again at each piece of news from
  /// tmux; false after timeoutMilliseconds.
  bool waitUntil(const std::function<bool()>& holds, int timeoutMilliseconds) const;
  /// Takes every notice of news out of the named pipe; false when none
  /// comes before the deadline.
  bool awaitNews(std::chrono::steady_clock::time_point deadline) const;
  std::string socket_;
  ScratchDirectory events_;  // holds the named pipe of news
  int news_ = -1;            // the named pipe, open at both ends
  SanitizerReports reports_{"terminal"};
  int columns_;
  int rows_;
  bool keysWaitForRaw_ = false;
  mutable bool seenRaw_ = false;
};

}  // namespace bbs::testing
