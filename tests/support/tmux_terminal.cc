#include "tests/support/tmux_terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/program_run.h"

namespace bbs::testing {

namespace {

/// Quotes a text for the POSIX shell.
std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

/// Runs a shell command line and returns what it printed; what it had
/// printed when it is killed after a minute.
std::string capture(const std::string& commandLine) {
  ChildStart start;
  start.arguments = {"/bin/sh", "-c", commandLine};
  start.input = ChildStream::Inherited;
  start.output = ChildStream::Pipe;
  start.errors = ChildStream::Inherited;
  return runChild(start, std::chrono::minutes(1)).output;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace

void expectTerminalModesRestored(const std::filesystem::path& directory) {
  const std::string before = fileBytes(directory / "before.txt");
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(fileBytes(directory / "after.txt"), before);
}

bool tmuxAvailable() {
  ChildStart start;
  start.arguments = {"tmux", "-V"};
  start.errors = ChildStream::Nothing;
  return runChild(start, std::chrono::minutes(1)).exitCode == 0;
}

TmuxTerminal::TmuxTerminal(const std::string& shellCommand, const std::filesystem::path& directory,
                           int columns, int rows)
    : columns_(columns), rows_(rows) {
  std::random_device random;
  socket_ = "bbs-test-" + std::to_string(::getpid()) + "-" + std::to_string(random());
  // A private server without the user's configuration; the window keeps its
  // size whatever client is attached and stays after the command ends.
  tmux("-f /dev/null new-session -d -s test -x " + std::to_string(columns) + " -y " +
       std::to_string(rows) + " -c " + shellQuote(directory.string()) + " " +
       shellQuote("exec " + reports_.shellPrefix() + "sh -c " + shellQuote(shellCommand)) + "");
  tmux("set-option -g remain-on-exit on");
  tmux("set-option -g window-size manual");
}

TmuxTerminal::~TmuxTerminal() {
  tmux("kill-server");
  reports_.check();
}

std::string TmuxTerminal::tmux(const std::string& arguments) const {
  return capture("TERM=xterm tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
}

void TmuxTerminal::type(const std::string& characters) const {
  tmux("send-keys -t test -l " + shellQuote(characters));
}

void TmuxTerminal::press(const std::string& keyNames) const {
  tmux("send-keys -t test " + keyNames);
}

void TmuxTerminal::send(const std::string& bytes) const {
  std::string hex;
  char digits[4];
  for (unsigned char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02x ", c);
    hex += digits;
  }
  tmux("send-keys -t test -H " + hex);
}

void TmuxTerminal::resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  tmux("resize-window -t test -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::vector<std::string> TmuxTerminal::screen() const {
  auto lines = splitLines(tmux("capture-pane -p -t test"));
  lines.resize(static_cast<std::size_t>(rows_));
  for (auto& line : lines) {
    // Pad by characters, not bytes: count UTF-8 lead bytes.
    int width = 0;
    for (unsigned char c : line) width += (c & 0xC0) != 0x80;
    if (width < columns_) line.append(static_cast<std::size_t>(columns_ - width), ' ');
  }
  return lines;
}

std::vector<std::string> TmuxTerminal::screenWithAttributes() const {
  auto lines = splitLines(tmux("capture-pane -p -e -t test"));
  lines.resize(static_cast<std::size_t>(rows_));
  return lines;
}

int TmuxTerminal::cursorRow() const {
  return std::atoi(tmux("display-message -p -t test '#{cursor_y}'").c_str()) + 1;
}

int TmuxTerminal::cursorColumn() const {
  return std::atoi(tmux("display-message -p -t test '#{cursor_x}'").c_str()) + 1;
}

bool TmuxTerminal::waitForText(const std::string& text, int timeoutMilliseconds) const {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  do {
    for (const auto& line : screen()) {
      if (line.find(text) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

bool TmuxTerminal::waitForRowsHolding(const std::string& text, int rows,
                                      int timeoutMilliseconds) const {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  do {
    int holding = 0;
    for (const auto& line : screen()) holding += line.find(text) != std::string::npos ? 1 : 0;
    if (holding >= rows) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

bool TmuxTerminal::bellRang() const {
  return tmux("display-message -p -t test '#{window_bell_flag}'").rfind("1", 0) == 0;
}

bool TmuxTerminal::waitForBell(int timeoutMilliseconds) const {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  do {
    if (bellRang()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

bool TmuxTerminal::waitForExit(int timeoutMilliseconds) const {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  do {
    if (tmux("display-message -p -t test '#{pane_dead}'").rfind("1", 0) == 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

int TmuxTerminal::exitStatus() const {
  if (tmux("display-message -p -t test '#{pane_dead}'").rfind("1", 0) != 0) {
    return -1;
  }
  return std::atoi(tmux("display-message -p -t test '#{pane_dead_status}'").c_str());
}

int TmuxTerminal::processId() const {
  return std::atoi(tmux("display-message -p -t test '#{pane_pid}'").c_str());
}

bool TmuxTerminal::waitUntilRaw(int timeoutMilliseconds) const {
  std::string path = tmux("display-message -p -t test '#{pane_tty}'");
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  const int terminal = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (terminal < 0) return false;
  // The line discipline's settings change without a notice: looked at
  // until they are the raw ones.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  bool raw = false;
  do {
    termios modes{};
    raw = ::tcgetattr(terminal, &modes) == 0 && (modes.c_lflag & ICANON) == 0 &&
          (modes.c_iflag & ICRNL) == 0;
    if (!raw) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (!raw && std::chrono::steady_clock::now() < deadline);
  ::close(terminal);
  return raw;
}

}  // namespace bbs::testing
