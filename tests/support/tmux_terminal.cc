/*
 * Drives a program in a tmux window by running a separate tmux client for each command and parsing
 * what it prints. The constructor makes a named pipe, then starts the server on a socket name of
 * its own; later commands reach the same server by that name. Output of the pane and its end put
 * bytes into the pipe, and the waits sleep on it between looks at the window. The bytes carry no
 * meaning beyond "look again", so the state itself is always asked from tmux. Keys can be held
 * back until the pane's terminal is raw.
 */
#include "tests/support/tmux_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/shell_quote.h"

namespace bbs::testing {

namespace {

/// The variable that names the named pipe of news to tmux's server, whose
/// pipe-pane and hook commands expand it: no path is pasted into them.
constexpr const char* kNewsVariable = "BBS_TMUX_NEWS";

// A final line end adds no empty line: "a\nb\n" gives two lines, and empty text gives none.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

/// The words of the text between blanks.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> found;
  std::istringstream in(text);
  std::string word;
  while (in >> word) found.push_back(word);
  return found;
}

/// Reads whatever the descriptor holds without waiting.
void drain(int descriptor) {
  char buffer[4096];
  // The loop ends on the failed read of an empty pipe, so the descriptor must be non-blocking; on
  // a blocking one this would hang.
  while (::read(descriptor, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

void expectTerminalModesRestored(const std::filesystem::path& directory) {
  const std::string before = fileBytes(directory / "before.txt");
  // Without this check, two empty files would compare equal and pass.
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
  // The process id and a random number keep test processes that run side by side, and several
  // terminals in one process, on separate servers.
  socket_ = "bbs-test-" + std::to_string(::getpid()) + "-" + std::to_string(random());
  const std::filesystem::path news = events_.path() / "news";
  if (::mkfifo(news.c_str(), 0600) == 0) {
    // Opened for writing too, so that the open needs no other writer and the pipe does not report
    // an end of file whenever a writer such as the hook's echo closes it. A poll would otherwise
    // return at once, over and over.
    news_ = ::open(news.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }
  EXPECT_GE(news_, 0) << "no named pipe for tmux's news";
  // A private server without the user's configuration; the window keeps its
  // size whatever client is attached and stays after the command ends.  One
  // invocation, so that the command cannot end before the window is set
  // to stay and its end to be told.
  const std::string toNews = std::string("\"$") + kNewsVariable + "\"";
  // The hook and pipe-pane strings hold the variable's name in double quotes; the shells tmux
  // starts for them expand it. The pane-died hook depends on remain-on-exit, since a pane that
  // closes with its command raises another event.
  tmux({"-f",
        "/dev/null",
        "new-session",
        "-d",
        "-s",
        "test",
        "-x",
        std::to_string(columns),
        "-y",
        std::to_string(rows),
        "-c",
        directory.string(),
        "exec " + reports_.shellPrefix() + "sh -c " + shellQuoted(shellCommand),
        ";",
        "set-option",
        "-g",
        "remain-on-exit",
        "on",
        ";",
        "set-option",
        "-g",
        "window-size",
        "manual",
        ";",
        "set-hook",
        "-g",
        "pane-died",
        "run-shell 'echo >> " + toNews + "'",
        ";",
        "pipe-pane",
        "-O",
        "-t",
        "test",
        "cat >> " + toNews});
}

TmuxTerminal::~TmuxTerminal() {
  // The server goes first, while the pipe its commands write to is still open; the reports are
  // read last, once the window is gone.
  tmux({"kill-server"});
  if (news_ >= 0) ::close(news_);
  reports_.check();
}

std::string TmuxTerminal::tmux(const std::vector<std::string>& arguments) const {
  ChildStart start;
  start.arguments = {"tmux", "-L", socket_};
  start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
  // The first command starts the server, which takes over this environment and hands it to the
  // shells it runs; that is how the hook and pipe-pane learn the pipe's path.
  start.settings = {"TERM=xterm",
                    std::string(kNewsVariable) + "=" + (events_.path() / "news").string()};
  start.output = ChildStream::Pipe;
  start.errors = ChildStream::Nothing;
  return runChild(start, std::chrono::minutes(1)).output;
}

bool TmuxTerminal::awaitNews(std::chrono::steady_clock::time_point deadline) const {
  if (news_ < 0) return false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // The cast drops part of a millisecond, so one is added: with 250.6 ms left the poll waits
    // 251, not 250, and does not wake just short of the deadline. A timeout or an interrupting
    // signal goes round again with the time recomputed.
    pollfd ready{news_, POLLIN, 0};
    const int woken = ::poll(&ready, 1, static_cast<int>(left.count()) + 1);
    if (woken > 0) {
      drain(news_);
      return true;
    }
    if (woken < 0 && errno != EINTR) return false;
  }
}

void TmuxTerminal::type(const std::string& characters) const {
  awaitRawForKeys();
  // With -l, a text such as "Enter" is typed as five letters; "--" lets text that begins with a
  // dash through as text, not as an option.
  tmux({"send-keys", "-t", "test", "-l", "--", characters});
}

void TmuxTerminal::press(const std::string& keyNames) const {
  awaitRawForKeys();
  std::vector<std::string> arguments = {"send-keys", "-t", "test"};
  // Each blank-separated name becomes an argument of its own, so "Left Left Enter" presses three
  // keys.
  for (const std::string& key : words(keyNames)) arguments.push_back(key);
  tmux(arguments);
}

void TmuxTerminal::send(const std::string& bytes) const {
  awaitRawForKeys();
  std::vector<std::string> arguments = {"send-keys", "-t", "test", "-H"};
  char digits[3];
  // The unsigned type matters: byte 0xE9 must print as "e9", while a negative char would widen to
  // "ffffffe9" and be cut to "ff" in the three-byte buffer.
  for (unsigned char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", c);
    arguments.push_back(digits);
  }
  tmux(arguments);
}

void TmuxTerminal::resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  tmux({"resize-window", "-t", "test", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::vector<std::string> TmuxTerminal::screen() const {
  auto lines = splitLines(tmux({"capture-pane", "-p", "-t", "test"}));
  // Brings the list to exactly rows_ entries, so callers may index any row even when tmux printed
  // fewer; the added rows are empty and get padded below.
  lines.resize(static_cast<std::size_t>(rows_));
  for (auto& line : lines) {
    // Pad by characters, not bytes: count UTF-8 lead bytes.
    int width = 0;
    // Continuation bytes have the form 10xxxxxx and are not counted: "é", the bytes C3 A9, adds 1
    // to the width.
    for (unsigned char c : line) width += (c & 0xC0) != 0x80;
    if (width < columns_) line.append(static_cast<std::size_t>(columns_ - width), ' ');
  }
  return lines;
}

std::vector<std::string> TmuxTerminal::screenWithAttributes() const {
  auto lines = splitLines(tmux({"capture-pane", "-p", "-e", "-t", "test"}));
  lines.resize(static_cast<std::size_t>(rows_));
  return lines;
}

int TmuxTerminal::cursorRow() const {
  // tmux counts rows from 0, so its 6 becomes row 7 here.
  return std::atoi(tmux({"display-message", "-p", "-t", "test", "#{cursor_y}"}).c_str()) + 1;
}

int TmuxTerminal::cursorColumn() const {
  return std::atoi(tmux({"display-message", "-p", "-t", "test", "#{cursor_x}"}).c_str()) + 1;
}

bool TmuxTerminal::waitUntil(const std::function<bool()>& holds, int timeoutMilliseconds) const {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  // News that came before this look is in what it reads: tmux tells of
  // output only once it has drawn it, and of the end once it is over.
  if (news_ >= 0) drain(news_);
  // The pipe is emptied before each look, never between a look and the poll. News that arrives
  // during a look therefore stays in the pipe and ends the next poll at once.
  while (!holds()) {
    // One last look at the deadline, or when the pipe cannot be used, catches a change that no
    // news announced.
    if (!awaitNews(deadline)) return holds();
  }
  return true;
}

bool TmuxTerminal::waitForText(const std::string& text, int timeoutMilliseconds) const {
  return waitForRowsHolding(text, 1, timeoutMilliseconds);
}

bool TmuxTerminal::waitForRowsHolding(const std::string& text, int rows,
                                      int timeoutMilliseconds) const {
  return waitUntil(
      [&] {
        // Counts rows, not occurrences: a row that holds the text twice adds 1.
        int holding = 0;
        for (const auto& line : screen()) holding += line.find(text) != std::string::npos ? 1 : 0;
        return holding >= rows;
      },
      timeoutMilliseconds);
}

bool TmuxTerminal::bellRang() const {
  // Tests only how the output begins, because tmux ends it with a newline.
  return tmux({"display-message", "-p", "-t", "test", "#{window_bell_flag}"}).rfind("1", 0) == 0;
}

bool TmuxTerminal::waitForBell(int timeoutMilliseconds) const {
  return waitUntil([&] { return bellRang(); }, timeoutMilliseconds);
}

bool TmuxTerminal::ended() const {
  return tmux({"display-message", "-p", "-t", "test", "#{pane_dead}"}).rfind("1", 0) == 0;
}

bool TmuxTerminal::waitForExit(int timeoutMilliseconds) const {
  return waitUntil([&] { return ended(); }, timeoutMilliseconds);
}

int TmuxTerminal::exitStatus() const {
  if (!ended()) return -1;
  return std::atoi(tmux({"display-message", "-p", "-t", "test", "#{pane_dead_status}"}).c_str());
}

int TmuxTerminal::processId() const {
  return std::atoi(tmux({"display-message", "-p", "-t", "test", "#{pane_pid}"}).c_str());
}

std::string TmuxTerminal::terminalPath() const {
  // The line end must go, or the path would name no device when opened.
  std::string path = tmux({"display-message", "-p", "-t", "test", "#{pane_tty}"});
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  return path;
}

void TmuxTerminal::awaitRawForKeys() const {
  // Once raw has been seen, later keys go straight through; after a wait that ran out, the next
  // key waits again.
  if (!keysWaitForRaw_ || seenRaw_) return;
  // A terminal never made raw fails the test by what its keys then do.
  seenRaw_ = waitUntilRaw();
}

bool TmuxTerminal::waitUntilRaw(int timeoutMilliseconds) const {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  // tmux names the pane's terminal once its window is up.
  std::string path;
  // If no path comes in time, path stays empty, the open below fails and the result is false. Both
  // waits share the deadline taken above.
  waitUntil([&] { return !(path = terminalPath()).empty(); }, timeoutMilliseconds);
  // O_NOCTTY keeps the pane's terminal from becoming the test process's controlling terminal.
  const int terminal = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (terminal < 0) return false;
  // The line discipline's settings change without a notice: looked at
  // until they are the raw ones.
  bool raw = false;
  // The modes are looked at once even if the wait for the path used up the time.
  do {
    termios modes{};
    // Both must be off: ICANON would hold keys back until a line is complete, and ICRNL would turn
    // Enter's carriage return into a newline. A failed query counts as not raw yet.
    raw = ::tcgetattr(terminal, &modes) == 0 && (modes.c_lflag & ICANON) == 0 &&
          (modes.c_iflag & ICRNL) == 0;
    if (!raw) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (!raw && std::chrono::steady_clock::now() < deadline);
  ::close(terminal);
  return raw;
}

}  // namespace bbs::testing
