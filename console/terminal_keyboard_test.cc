/*
 * Feeds byte strings straight to a TerminalKeyDecoder for an xterm and compares the keys that come
 * out, with no terminal and no real waiting. decode runs a whole string to its end and serves the
 * table of cases; the last test drives the decoder by hand to see the state between two feeds.
 */
#include "console/terminal_keyboard.h"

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
    // Pending means the bytes so far may be the start of something longer. Flushing at once stands
    // in for the timeout, so a single 0x1b gives character 27 without a delay.
    if (result == TerminalKeyDecoder::Result::Pending) result = decoder.flushPending(key);
    // None ends the loop: everything fed has been turned into keys.
    if (result != TerminalKeyDecoder::Result::Key) break;
    keys.push_back(key);
  }
  return keys;
}

Key character(unsigned char code) { return Key::character(code); }
// The code tells function keys apart, 1 for F1 and 12 for F12; the other named keys here leave it
// at 0.
Key named(KeyName name, std::uint8_t code = 0) { return Key::named(name, code); }

// Expected characters are code page 437 codes, not Unicode: C3 A9 is U+00E9, which is code 130
// there. The bullet U+2022 is the glyph of code 7, yet it must give Unassigned, or typing it would
// act as Ctrl-G.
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
  // Without UTF-8, and with no character table set, the byte itself is the code: 0xe9 stays 0xe9
  // and is not turned into 130.
  EXPECT_EQ(decode("\xe9", false), std::vector<Key>{character(0xe9)});
}

TEST(TerminalKeys, SequenceWaitsForItsRest) {
  TerminalKeyDecoder decoder("xterm", true);
  Key key;
  // The sequence is cut after its second byte. Pending must keep those bytes, so that the D fed
  // next completes Left instead of arriving as a letter.
  decoder.feed("\x1b[");
  EXPECT_EQ(decoder.next(key), TerminalKeyDecoder::Result::Pending);
  decoder.feed("D");
  ASSERT_EQ(decoder.next(key), TerminalKeyDecoder::Result::Key);
  EXPECT_EQ(key, named(KeyName::Left));
  // None shows that the whole sequence was consumed and no byte is left to come out as a second
  // key.
  EXPECT_EQ(decoder.next(key), TerminalKeyDecoder::Result::None);
}

}  // namespace
}  // namespace bbs
