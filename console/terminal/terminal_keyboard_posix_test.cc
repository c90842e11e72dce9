// The terminal keyboard on a pseudo-terminal of its own: bytes typed under
// the terminal's cooked modes and after raw mode, and its end.
#include "console/terminal/terminal_keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/epoll.h>
#endif

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace bbs {
namespace {

/// Until when a typed byte must have reached the line discipline.
std::chrono::steady_clock::time_point typingDeadline() {
  return std::chrono::steady_clock::now() + std::chrono::seconds(5);
}

/// Milliseconds from now to the deadline, at least 1.
int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 1));
}

/// Wakes at each arrival of bytes on a descriptor that may hold some
/// already, which poll() cannot tell: on Linux an edge-triggered epoll,
/// elsewhere a look every millisecond.
class ArrivalWatch {
 public:
  /// Watches the descriptor from now on; a failed watch wakes no wait.
  explicit ArrivalWatch(int descriptor) {
#ifdef __linux__
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event watched{};
    watched.events = EPOLLIN | EPOLLET;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, descriptor, &watched);
#else
    (void)descriptor;
#endif
  }
  ~ArrivalWatch() {
#ifdef __linux__
    if (epoll_ >= 0) ::close(epoll_);
#endif
  }
  ArrivalWatch(const ArrivalWatch&) = delete;
  ArrivalWatch& operator=(const ArrivalWatch&) = delete;

  /// Waits for the next arrival (or, on Linux, the readiness noted when
  /// the watch began) until the deadline; false once it has passed.
  bool waitForNext(std::chrono::steady_clock::time_point deadline) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
#ifdef __linux__
    epoll_event woken{};
    return ::epoll_wait(epoll_, &woken, 1, millisecondsUntil(deadline)) >= 0;
#else
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
#endif
  }

 private:
#ifdef __linux__
  int epoll_ = -1;
#endif
};

/// A pseudo-terminal: the program's side, in the modes a shell leaves it,
/// and the side that types.  What is typed reaches the program's side
/// through the kernel's line discipline a moment after the write; each way
/// of typing waits until it is there.
struct PseudoTerminal {
  int typing = -1;
  int terminal = -1;
  PseudoTerminal() {
    typing = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(typing, 0);
    EXPECT_EQ(::grantpt(typing), 0);
    EXPECT_EQ(::unlockpt(typing), 0);
    terminal = ::open(::ptsname(typing), O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal, 0);
    termios modes{};
    ::tcgetattr(terminal, &modes);
    modes.c_iflag |= ICRNL;
    modes.c_lflag |= ICANON | ECHO;
    ::tcsetattr(terminal, TCSANOW, &modes);
  }
  ~PseudoTerminal() {
    if (terminal >= 0) ::close(terminal);
    if (typing >= 0) ::close(typing);
  }

  /// Types the bytes under the cooked modes and waits until the line
  /// discipline has taken them in, which its echo of them (`echo`, read
  /// back on the typing side) shows; fails the test when the echo differs
  /// or has not come within five seconds.
  void typeCooked(const std::string& bytes, const std::string& echo) const {
    const auto deadline = typingDeadline();
    EXPECT_EQ(::write(typing, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::string echoed;
    while (echoed.size() < echo.size()) {
      pollfd ready{typing, POLLIN, 0};
      if (::poll(&ready, 1, millisecondsUntil(deadline)) <= 0) break;
      char got[64];
      const ssize_t count = ::read(typing, got, sizeof got);
      if (count <= 0) break;
      echoed.append(got, static_cast<std::size_t>(count));
    }
    EXPECT_EQ(echoed, echo) << "the line discipline's echo of what was typed";
  }

  /// Types the bytes under raw mode (no echo) and waits until the
  /// program's side holds `waiting` bytes to read; fails the test when
  /// they are not there within five seconds.
  void typeRaw(const std::string& bytes, int waiting) const {
    const auto deadline = typingDeadline();
    ArrivalWatch arrivals(terminal);
    EXPECT_EQ(::write(typing, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    int unread = 0;
    while (::ioctl(terminal, FIONREAD, &unread) == 0 && unread < waiting &&
           arrivals.waitForNext(deadline)) {
    }
    EXPECT_EQ(unread, waiting) << "bytes waiting to be read";
  }
};

Key character(unsigned char code) { return Key::character(code); }

TEST(TerminalKeyboard, EnterTypedBeforeRawModeIsStillEnter) {
  PseudoTerminal pty;
  pty.typeCooked("ab\r1\r", "ab\r\n1\r\n");  // cooked: the terminal turns each CR into LF
  pty.typeCooked("cd", "cd");                // a line still being typed
  auto session = TerminalSession::open(pty.terminal, -1, "");
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->cookedTypeAhead(), 7u);
  TerminalKeyboard keyboard(pty.terminal, true, nullptr, session);
  pty.typeRaw("\r\n", 9);  // raw now: Enter, then Ctrl-J
  std::vector<Key> keys;
  for (int i = 0; i < 9; ++i) keys.push_back(keyboard.readKey());
  EXPECT_EQ(keys, (std::vector<Key>{character('a'), character('b'), character(13), character('1'),
                                    character(13), character('c'), character('d'), character(13),
                                    character(10)}));
  session->restore();
}

TEST(TerminalKeyboard, KeysSentBeforeTheTerminalWentStillCome) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  TerminalKeyboard keyboard(ends[0], true, nullptr, nullptr);
  const std::string bytes = "ab\x1b[D\x1b";
  ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(ends[1]);
  std::vector<Key> keys;
  for (int i = 0; i < 5; ++i) keys.push_back(keyboard.readKey());
  EXPECT_EQ(keys, (std::vector<Key>{character('a'), character('b'), Key::named(KeyName::Left),
                                    character(27), Key::named(KeyName::EndOfInput)}));
  ::close(ends[0]);
}

TEST(TerminalKeyboard, TheSequenceWaitComesFromEscdelayWhenItIsAWaitAtAll) {
  struct Case {
    const char* value;
    int milliseconds;
  } cases[] = {{nullptr, 250}, {"", 250},   {"100", 100},   {"1", 1},      {"10000", 10000},
               {"0", 250},     {"-5", 250}, {"10001", 250}, {"25ms", 250}, {"fast", 250}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    EXPECT_EQ(sequenceWaitMilliseconds(c.value), c.milliseconds);
  }
}

}  // namespace
}  // namespace bbs
