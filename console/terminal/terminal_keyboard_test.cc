// The terminal keyboard on a pseudo-terminal of its own: bytes typed under
// the terminal's cooked modes and after raw mode, and its end.
#include "console/terminal/terminal_keyboard.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace bbs {
namespace {

/// A pseudo-terminal: the program's side, in the modes a shell leaves it,
/// and the side that types.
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
  void type(const std::string& bytes) const {
    EXPECT_EQ(::write(typing, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::tcdrain(typing);
    ::usleep(20000);  // the line discipline takes them in
  }
};

Key character(unsigned char code) { return Key::character(code); }

TEST(TerminalKeyboard, EnterTypedBeforeRawModeIsStillEnter) {
  PseudoTerminal pty;
  pty.type("ab\r1\r");  // cooked: the terminal turns each CR into LF
  pty.type("cd");       // a line still being typed
  auto session = TerminalSession::open(pty.terminal, -1, "");
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->cookedTypeAhead(), 7u);
  TerminalKeyboard keyboard(pty.terminal, true, nullptr, session);
  pty.type("\r\n");  // raw now: Enter, then Ctrl-J
  std::vector<Key> keys;
  for (int i = 0; i < 9; ++i) keys.push_back(keyboard.readKey());
  EXPECT_EQ(keys, (std::vector<Key>{character('a'), character('b'), character(13),
                                    character('1'), character(13), character('c'),
                                    character('d'), character(13), character(10)}));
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
  } cases[] = {{nullptr, 250}, {"", 250},     {"100", 100},  {"1", 1},       {"10000", 10000},
               {"0", 250},     {"-5", 250},   {"10001", 250}, {"25ms", 250}, {"fast", 250}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    EXPECT_EQ(sequenceWaitMilliseconds(c.value), c.milliseconds);
  }
}

}  // namespace
}  // namespace bbs
