#include "console/terminal/terminal_keyboard.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace bbs {
namespace {

/// The keys an xterm's bytes decode to, the timeout forced at the end.
std::vector<Key> decode(const std::string& bytes, bool utf8 = true) {
  TerminalKeyDecoder decoder("xterm", utf8);
  decoder.feed(bytes);
  std::vector<Key> keys;
  Key key;
  for (;;) {
    auto result = decoder.next(key);
    if (result == TerminalKeyDecoder::Result::Pending) result = decoder.flushPending(key);
    if (result != TerminalKeyDecoder::Result::Key) break;
    keys.push_back(key);
  }
  return keys;
}

Key character(unsigned char code) { return Key::character(code); }
Key named(KeyName name, std::uint8_t code = 0) { return Key::named(name, code); }

TEST(TerminalKeys, Decoding) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"letters", "ab", {character('a'), character('b')}},
      {"Enter is CR", "\r", {character(13)}},
      {"Ctrl-J stays LF", "\n", {character(10)}},
      {"Tab", "\t", {character(9)}},
      {"Backspace as DEL", "\x7f", {character(8)}},
      {"Backspace as Ctrl-H", "\x08", {character(8)}},
      {"lone Esc after the timeout", "\x1b", {character(27)}},
      {"Ctrl-C", "\x03", {character(3)}},
      {"Ctrl-T", "\x14", {character(20)}},
      {"Ctrl-backslash and Ctrl-]", "\x1c\x1d", {character(28), character(29)}},
      {"Ctrl-A and Ctrl-Z", "\x01\x1a", {character(1), character(26)}},
      {"arrows", "\x1b[D\x1b[C\x1b[A\x1b[B",
       {named(KeyName::Left), named(KeyName::Right), named(KeyName::Up), named(KeyName::Down)}},
      {"keypad-mode arrows", "\x1bOD\x1bOC", {named(KeyName::Left), named(KeyName::Right)}},
      {"Home and End", "\x1b[H\x1b[F", {named(KeyName::Home), named(KeyName::End)}},
      {"Ins and Del", "\x1b[2~\x1b[3~", {named(KeyName::Insert), named(KeyName::Delete)}},
      {"Ctrl-Left and Ctrl-Right", "\x1b[1;5D\x1b[1;5C",
       {named(KeyName::CtrlLeft), named(KeyName::CtrlRight)}},
      {"Ctrl-End and Ctrl-Home", "\x1b[1;5F\x1b[1;5H",
       {named(KeyName::CtrlEnd), named(KeyName::CtrlHome)}},
      {"PgUp and Ctrl-PgDn", "\x1b[5~\x1b[6;5~",
       {named(KeyName::PageUp), named(KeyName::CtrlPageDown)}},
      {"Shift-Tab", "\x1b[Z", {named(KeyName::ShiftTab)}},
      {"F1 and F12", "\x1bOP\x1b[24~",
       {named(KeyName::Function, 1), named(KeyName::Function, 12)}},
      {"Shift-F1 beeps", "\x1b[1;2P", {named(KeyName::Unassigned)}},
      {"Alt-x beeps", "\x1bx", {named(KeyName::Unassigned)}},
      {"UTF-8 e acute is code 130", "\xc3\xa9", {character(130)}},
      {"UTF-8 box corner", "\xe2\x95\x94", {character(201)}},
      {"a character code page 437 lacks", "\xe2\x82\xac", {named(KeyName::Unassigned)}},
      {"the glyph of a control code is no control key", "\xe2\x80\xa2",
       {named(KeyName::Unassigned)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.bytes), c.keys);
  }
}

TEST(TerminalKeys, RawBytesWithoutUtf8) {
  EXPECT_EQ(decode("\xe9", false), std::vector<Key>{character(0xe9)});
}

TEST(TerminalKeys, SequenceWaitsForItsRest) {
  TerminalKeyDecoder decoder("xterm", true);
  Key key;
  decoder.feed("\x1b[");
  EXPECT_EQ(decoder.next(key), TerminalKeyDecoder::Result::Pending);
  decoder.feed("D");
  ASSERT_EQ(decoder.next(key), TerminalKeyDecoder::Result::Key);
  EXPECT_EQ(key, named(KeyName::Left));
  EXPECT_EQ(decoder.next(key), TerminalKeyDecoder::Result::None);
}

TEST(TerminalKeys, SequencesThatAreNoKeyGiveNoneAndSpareWhatFollows) {
  // Each of these once crashed the decoder, made up a key from memory it
  // never wrote, or held every later key back.
  struct Case {
    const char* name;
    std::string bytes;
    bool utf8;
    std::vector<Key> keys;
  } cases[] = {
      {"intermediate byte", "\x1b[)Fz", true, {character('z')}},
      {"blank as intermediate", "\x1b[1 Az", true, {character('z')}},
      {"initial byte", "\x1b[?Az", true, {character('z')}},
      {"one-byte introducer", "\x9b)Fz", false, {character('z')}},
      {"extended form without its code", "\x1b[;uz", true, {character('z')}},
      {"27 without its character", "\x1b[27~z", true, {character('z')}},
      {"seventeen parameters", "\x1b[" + std::string(17, ';') + "1~z", true, {character('z')}},
      {"mouse report", "\x1b[0;1;1Mz", true, {character('z')}},
      {"Alt-P beeps and leaves the keyboard alive", "\x1bPz", true,
       {named(KeyName::Unassigned), character('z')}},
      {"Alt-] too", "\x1b]z", true, {named(KeyName::Unassigned), character('z')}},
      {"a one-byte string start", "\x90z", false, {character('z')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.bytes, c.utf8), c.keys);
  }
}

TEST(TerminalKeys, GivingUpOnAPartReadsTheRestSafely) {
  // After the wait the decoder gives up on an unfinished sequence one key
  // at a time; a sequence that starts inside the rest must be as safe.
  TerminalKeyDecoder decoder("xterm", false);
  Key key;
  decoder.feed("\x9b\x9b");
  ASSERT_EQ(decoder.next(key), TerminalKeyDecoder::Result::Pending);
  ASSERT_EQ(decoder.flushPending(key), TerminalKeyDecoder::Result::Key);
  decoder.feed(")Fz");
  std::vector<Key> keys;
  for (;;) {
    auto result = decoder.next(key);
    if (result == TerminalKeyDecoder::Result::Pending) result = decoder.flushPending(key);
    if (result != TerminalKeyDecoder::Result::Key) break;
    keys.push_back(key);
  }
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back(), character('z'));
}

/// A pipe whose reading end does not block, as the terminal's input.
struct Pipe {
  int ends[2];
  Pipe() {
    EXPECT_EQ(::pipe(ends), 0);
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    ::close(ends[0]);
    if (ends[1] >= 0) ::close(ends[1]);
  }
  void send(const std::string& bytes) {
    EXPECT_EQ(::write(ends[1], bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
  }
  void hangUp() {
    ::close(ends[1]);
    ends[1] = -1;
  }
};

/// Reads and decodes as the keyboard does until the decoder ends, at most
/// `rounds` reads; the keys in order, or nothing when it did not end.
std::vector<Key> readToTheEnd(TerminalKeyDecoder& decoder, int rounds) {
  std::vector<Key> keys;
  for (int round = 0; round < rounds; ++round) {
    if (!decoder.readAvailable()) return {};
    Key key;
    for (;;) {
      const auto result = decoder.next(key);
      if (result == TerminalKeyDecoder::Result::End) return keys;
      if (result != TerminalKeyDecoder::Result::Key) break;
      keys.push_back(key);
    }
  }
  return {};
}

TEST(TerminalKeys, KeysSentBeforeTheTerminalWentStillCome) {
  Pipe terminal;
  TerminalKeyDecoder decoder(terminal.ends[0], true);
  terminal.send("ab\x1b[D");
  terminal.hangUp();
  EXPECT_EQ(readToTheEnd(decoder, 5),
            (std::vector<Key>{character('a'), character('b'), named(KeyName::Left)}));
}

TEST(TerminalKeys, AFullBufferOfSequenceStartsDoesNotStopTheKeyboard) {
  // An Esc held down faster than the wait fills the decoder's buffer with
  // the start of one long sequence; the decoder must give up on it rather
  // than stop reading.
  Pipe terminal;
  TerminalKeyDecoder decoder(terminal.ends[0], true);
  terminal.send(std::string(600, '\x1b'));
  terminal.hangUp();
  EXPECT_FALSE(readToTheEnd(decoder, 100).empty());
}

}  // namespace
}  // namespace bbs
