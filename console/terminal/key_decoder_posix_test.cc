/*
 * Feeds byte strings to TerminalKeyDecoder and compares the keys that come out with expected
 * lists. Both decode() helpers run one loop: feed everything, take keys with next(), and on
 * Pending call flushPending() as if the wait had run out, so input cut short at the end is settled
 * too. The two tables use a fresh decoder per case, while the terminal-type tests keep one decoder
 * for several inputs and so also check that nothing is left over between them. Other tests call
 * feed(), next(), flushPending() and clear() themselves to see the Pending state that the helpers
 * hide.
 */
#include "console/terminal/key_decoder.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace bbs {
namespace {

/// The keys the bytes decode to, the wait run out at the end.
std::vector<Key> decode(TerminalKeyDecoder& decoder, const std::string& bytes) {
  // All bytes go in at once, so the helpers never split a sequence between two feeds;
  // SequenceWaitsForItsRest does that.
  decoder.feed(bytes);
  std::vector<Key> keys;
  Key key;
  // A flush may settle just one key of an unfinished sequence, so the loop goes back to next() for
  // the rest: Esc [ 1 has to give 27, then '[' and '1'.
  for (;;) {
    auto result = decoder.next(key);
    if (result == TerminalKeyDecoder::Result::Pending) result = decoder.flushPending(key);
    // This also ends the loop when a flush yields no key, as when the held bytes were dropped.
    if (result != TerminalKeyDecoder::Result::Key) break;
    keys.push_back(key);
  }
  return keys;
}

// Each call builds its own decoder, so no case depends on bytes left by the one before. With utf8
// false, a byte from 128 up stands for itself instead of being part of a UTF-8 character.
std::vector<Key> decode(const std::string& bytes, bool utf8 = true) {
  TerminalKeyDecoder decoder(utf8);
  return decode(decoder, bytes);
}

Key character(unsigned char code) { return Key::character(code); }
// The code matters for KeyName::Function, where it is the number on the key: 5 for F5. The other
// names leave it at 0.
Key named(KeyName name, std::uint8_t code = 0) { return Key::named(name, code); }

// Expected characters are codes of code page 437, not Unicode: e acute arrives as C3 A9 and must
// come out as 130. Unassigned is a key press that was recognised but has no meaning; bytes that
// are skipped leave no entry in the list at all.
TEST(KeyDecoder, Decoding) {
  struct Case {
    const char* name;
    // A std::string, so that a case can hold a zero byte. The Ctrl-@ case passes its length, 3,
    // because the literal alone would end before the zero.
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      // clang-format off
      {"letters", "ab", {character('a'), character('b')}},
      {"Enter is CR", "\r", {character(13)}},
      {"Ctrl-J stays LF", "\n", {character(10)}},
      {"Tab", "\t", {character(9)}},
      {"Backspace as DEL", "\x7f", {character(8)}},
      {"Backspace as Ctrl-H", "\x08", {character(8)}},
      {"lone Esc after the wait", "\x1b", {character(27)}},
      {"Esc Esc is Esc, then what the second starts", "\x1b\x1b[D",
       {character(27), named(KeyName::Left)}},
      {"Ctrl-C, Ctrl-T, Ctrl-@", std::string("\x03\x14\x00", 3),
       {character(3), character(20), character(0)}},
      {"Ctrl-backslash and Ctrl-]", "\x1c\x1d", {character(28), character(29)}},
      {"arrows", "\x1b[D\x1b[C\x1b[A\x1b[B",
       {named(KeyName::Left), named(KeyName::Right), named(KeyName::Up), named(KeyName::Down)}},
      {"keypad-mode arrows", "\x1bOD\x1bOC", {named(KeyName::Left), named(KeyName::Right)}},
      {"Ins, Del, PgUp, PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {named(KeyName::Insert), named(KeyName::Delete), named(KeyName::PageUp),
        named(KeyName::PageDown)}},
      {"Ctrl-Left and Ctrl-Right", "\x1b[1;5D\x1b[1;5C",
       {named(KeyName::CtrlLeft), named(KeyName::CtrlRight)}},
      {"rxvt's Ctrl-Left and Ctrl-Right", "\x1bOd\x1bOc",
       {named(KeyName::CtrlLeft), named(KeyName::CtrlRight)}},
      {"Ctrl-End and Ctrl-Home", "\x1b[1;5F\x1b[1;5H",
       {named(KeyName::CtrlEnd), named(KeyName::CtrlHome)}},
      {"rxvt's Ctrl-End", "\x1b[8^", {named(KeyName::CtrlEnd)}},
      {"Ctrl-PgDn", "\x1b[6;5~", {named(KeyName::CtrlPageDown)}},
      {"Shift-Tab", "\x1b[Z", {named(KeyName::ShiftTab)}},
      {"Alt-Shift-Tab beeps, Ctrl-Shift-Tab is Shift-Tab", "\x1b[1;3Z\x1b[1;5Z",
       {named(KeyName::Unassigned), named(KeyName::ShiftTab)}},
      {"the keypad's 5 beeps in both forms", "\x1b[E\x1bOE",
       {named(KeyName::Unassigned), named(KeyName::Unassigned)}},
      {"the keypad in application mode", "\x1bOj\x1bOo\x1bOp\x1bOy\x1bOX\x1bOM",
       {character('*'), character('/'), character('0'), character('9'), character('='),
        character(13)}},
      {"rxvt's Ctrl-Up and Ctrl-Down are Up and Down", "\x1bOa\x1bOb",
       {named(KeyName::Up), named(KeyName::Down)}},
      {"Esc O with a modifier", "\x1bO5D\x1bO2Q",
       {named(KeyName::CtrlLeft), named(KeyName::Unassigned)}},
      {"numbers no key has beep", "\x1b[9~\x1b[16~\x1b[25~\x1b[130~\x1b[99999~",
       {named(KeyName::Unassigned), named(KeyName::Unassigned), named(KeyName::Unassigned),
        named(KeyName::Unassigned), named(KeyName::Unassigned)}},
      {"finals no key has are skipped", "\x1b[Ya\x1bOzb\x1bO~c",
       {character('a'), character('b'), character('c')}},
      {"F1 in three spellings", "\x1bOP\x1b[11~\x1b[[A",
       {named(KeyName::Function, 1), named(KeyName::Function, 1), named(KeyName::Function, 1)}},
      {"F5, F6, F11, F12", "\x1b[15~\x1b[17~\x1b[23~\x1b[24~",
       {named(KeyName::Function, 5), named(KeyName::Function, 6), named(KeyName::Function, 11),
        named(KeyName::Function, 12)}},
      {"Shift-F1 and Ctrl-F5 beep", "\x1b[1;2P\x1b[15;5~",
       {named(KeyName::Unassigned), named(KeyName::Unassigned)}},
      {"Alt-x and Alt-Left beep", "\x1bx\x1b[1;3D",
       {named(KeyName::Unassigned), named(KeyName::Unassigned)}},
      {"Alt with a UTF-8 character is one key", "\x1b\xc3\xa9", {named(KeyName::Unassigned)}},
      {"the u form with Ctrl", "\x1b[97;5u", {character(1)}},
      {"UTF-8 e acute is code 130", "\xc3\xa9", {character(130)}},
      {"UTF-8 box corner", "\xe2\x95\x94", {character(201)}},
      {"a character code page 437 lacks", "\xe2\x82\xac", {named(KeyName::Unassigned)}},
      {"each of two such characters beeps, and what follows is typed",
       "\xe6\x97\xa5\xe6\x9c\xac/", {named(KeyName::Unassigned), named(KeyName::Unassigned),
                                  character('/')}},
      {"the glyph of a control code is no control key", "\xe2\x80\xa2",
       {named(KeyName::Unassigned)}},
      {"broken UTF-8 spares what follows", "\xc3z\xff", {named(KeyName::Unassigned),
                                                        character('z'),
                                                        named(KeyName::Unassigned)}},
      {"an overlong form is no character", "\xe0\x80\xaf", {named(KeyName::Unassigned)}},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.bytes), c.keys);
  }
}

// The four spellings must work whether or not the terminal's own entry lists them, since a
// terminal may send another form than its entry says.
TEST(KeyDecoder, HomeAndEndInEverySpellingWhateverTheTerminal) {
  const char* spellings[][2] = {
      {"\x1b[H", "\x1b[F"}, {"\x1bOH", "\x1bOF"}, {"\x1b[1~", "\x1b[4~"}, {"\x1b[7~", "\x1b[8~"}};
  for (const char* type :
       {"xterm", "xterm-256color", "screen", "linux", "vt100", "rxvt", "no-such-terminal"}) {
    // One decoder takes all four pairs in turn, so a spelling that left state behind would spoil
    // the next pair.
    TerminalKeyDecoder decoder(true, terminfoKeyStrings(type));
    for (const auto& spelling : spellings) {
      // The + 1 skips the Esc, which would garble the failure message; a trace reads "xterm [H".
      SCOPED_TRACE(std::string(type) + " " + (spelling[0] + 1));
      EXPECT_EQ(decode(decoder, std::string(spelling[0]) + spelling[1]),
                (std::vector<Key>{named(KeyName::Home), named(KeyName::End)}));
    }
  }
}

TEST(KeyDecoder, TheKeypadReadsItsCharactersWhateverTheTerminalNamesThem) {
  // vt100's entry names the keypad's 4, 5, 6, comma, 7 and 8 F5 to F10.
  const std::string keypad = "\x1bOt\x1bOu\x1bOv\x1bOl\x1bOw\x1bOx\x1bOy\x1bOM";
  // Each final letter here is the character's code plus 64: t is 116 and '4' is 52, l is 108 and
  // the comma 44, M is 77 and Enter 13.
  const std::vector<Key> characters = {character('4'), character('5'), character('6'),
                                       character(','), character('7'), character('8'),
                                       character('9'), character(13)};
  for (const char* type : {"vt100", "vt220", "xterm", "linux", "no-such-terminal"}) {
    SCOPED_TRACE(type);
    TerminalKeyDecoder decoder(true, terminfoKeyStrings(type));
    EXPECT_EQ(decode(decoder, keypad), characters);
    // The entry's other keys stay its own: PF1 is F1, its arrows are arrows.
    EXPECT_EQ(decode(decoder, "\x1bOP\x1bOA"),
              (std::vector<Key>{named(KeyName::Function, 1), named(KeyName::Up)}));
  }
}

// A string passed to the constructor wins over the usual reading: Esc [ A, elsewhere Up, is Home
// here. Esc [ D is not in the list and still has to be Left.
TEST(KeyDecoder, TheTerminalsOwnKeyStringsComeFirst) {
  TerminalKeyDecoder decoder(true, {{"\x1b[A", named(KeyName::Home)},  // an odd terminal
                                    {"\033A", named(KeyName::Up)}});
  // The escapes are octal because they end after three digits; in "\x1bA" the A would be read as
  // one more hexadecimal digit.
  EXPECT_EQ(decode(decoder, "\033[A\033A\033[D"),
            (std::vector<Key>{named(KeyName::Home), named(KeyName::Up), named(KeyName::Left)}));
  // A null, empty or unknown type gives an empty list, which the constructor accepts, as the tests
  // with "no-such-terminal" show.
  EXPECT_TRUE(terminfoKeyStrings(nullptr).empty());
  EXPECT_TRUE(terminfoKeyStrings("").empty());
  EXPECT_TRUE(terminfoKeyStrings("no-such-terminal").empty());
}

TEST(KeyDecoder, RawBytesWithoutUtf8) {
  // With no character table set, the byte keeps its own number, 233.
  EXPECT_EQ(decode("\xe9", false), std::vector<Key>{character(0xe9)});
  // Octal 233 is 155, the one-byte form of Esc [, so with D it is Left. 8F is the one-byte form of
  // Esc O, so with H it is Home.
  EXPECT_EQ(decode("\233D\x8fH", false),
            (std::vector<Key>{named(KeyName::Left), named(KeyName::Home)}));
}

/// ISO-8859-1: each byte is the Unicode character of its number.
std::array<char32_t, 256> latin1() {
  std::array<char32_t, 256> characters{};
  // Entries below 160 stay 0, which here means no character given. ASCII must still be typed as
  // usual, which the 'A' in the next test checks.
  for (int byte = 160; byte < 256; ++byte) characters[static_cast<std::size_t>(byte)] = byte;
  return characters;
}

TEST(KeyDecoder, BytesOfAnEightBitLocaleAreItsCharacters) {
  TerminalKeyDecoder decoder(false);
  // The table leads from the byte to a Unicode character, and that to its code page 437 code: byte
  // E9 is U+00E9, which is 130. Without the table the same byte came out as 233.
  decoder.useEightBitCharacters(latin1());
  // é, Ä and the pound sign are in code page 437; the currency sign is not.
  EXPECT_EQ(decode(decoder, "\xe9\xc4\xa3\244A"),
            (std::vector<Key>{character(130), character(142), character(156),
                              Key::named(KeyName::Unassigned), character('A')}));
  // The sequences still come through whole.
  EXPECT_EQ(decode(decoder, "\x1b[D"), (std::vector<Key>{Key::named(KeyName::Left)}));
}

TEST(KeyDecoder, SequenceWaitsForItsRest) {
  TerminalKeyDecoder decoder(true);
  Key key;
  // Each of these may still become a key or turn out to be several: a lone Esc may be the key
  // itself or begin a sequence, and E2 95 lacks the third byte that E2 announces.
  for (const char* start : {"\x1b", "\x1b[", "\x1b[1;", "\x1bO", "\xe2\x95"}) {
    SCOPED_TRACE(start + 1);
    decoder.feed(start);
    EXPECT_EQ(decoder.next(key), TerminalKeyDecoder::Result::Pending);
    // Without this the next start would be read as the continuation of the bytes still held.
    decoder.clear();
  }
  decoder.feed("\x1b[1;5");
  EXPECT_EQ(decoder.next(key), TerminalKeyDecoder::Result::Pending);
  decoder.feed("D");
  // An ASSERT, since the key is worth comparing only if next() has filled it in.
  ASSERT_EQ(decoder.next(key), TerminalKeyDecoder::Result::Key);
  EXPECT_EQ(key, named(KeyName::CtrlLeft));
  EXPECT_EQ(decoder.next(key), TerminalKeyDecoder::Result::None);
  // Given up on after the wait: Esc, then the rest as typed.
  EXPECT_EQ(decode("\x1b[1"), (std::vector<Key>{character(27), character('['), character('1')}));
}

// A sequence that is no key must vanish up to its final byte, and the z behind it shows that plain
// typing goes on from there. Esc P and Esc ] matter most: they also open control strings, which
// would swallow all later bytes until a string end that no key sends.
TEST(KeyDecoder, SequencesThatAreNoKeyGiveNoneAndSpareWhatFollows) {
  struct Case {
    const char* name;
    std::string bytes;
    // False just for the one-byte introducer 9B, so that it is read as a raw byte.
    bool utf8;
    std::vector<Key> keys;
  } cases[] = {
      // clang-format off
      {"intermediate byte", "\x1b[)Fz", true, {character('z')}},
      {"blank as intermediate", "\x1b[1 Az", true, {character('z')}},
      {"initial byte", "\x1b[?Az", true, {character('z')}},
      {"one-byte introducer", "\x9b)Fz", false, {character('z')}},
      {"extended form without its code", "\x1b[;uz", true, {character('z')}},
      {"27 without its character", "\x1b[27~z", true, {character('z')}},
      {"seventeen parameters", "\x1b[" + std::string(17, ';') + "1~z", true, {character('z')}},
      {"a huge parameter", "\x1b[99999999999999999999~z", true,
       {named(KeyName::Unassigned), character('z')}},
      {"mouse report", "\x1b[<0;1;1Mz", true, {character('z')}},
      {"position report", "\x1b[12;40Rz", true, {character('z')}},
      {"paste markers", "\x1b[200~ab\x1b[201~", true, {character('a'), character('b')}},
      {"broken off by a control byte", "\x1b[1\rz", true, {character(13), character('z')}},
      {"broken off by Esc", "\x1b[1\x1b[D", true, {named(KeyName::Left)}},
      {"longer than any sequence", "\x1b[" + std::string(70, '1') + "~z", true,
       {named(KeyName::Unassigned), character('z')}},
      {"Alt-P beeps and leaves the keyboard alive", "\x1bPz", true,
       {named(KeyName::Unassigned), character('z')}},
      {"Alt-] too", "\x1b]z", true, {named(KeyName::Unassigned), character('z')}},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.bytes, c.utf8), c.keys);
  }
}

TEST(KeyDecoder, AHeldDownEscNeverWaitsForever) {
  TerminalKeyDecoder decoder(true);
  // Each Esc is settled by the one after it, so next() alone gives 599 keys from 600 bytes and the
  // last Esc has to be flushed.
  decoder.feed(std::string(600, '\x1b'));
  std::size_t keys = 0;
  Key key;
  TerminalKeyDecoder::Result result;
  while ((result = decoder.next(key)) == TerminalKeyDecoder::Result::Key) ++keys;
  EXPECT_EQ(result, TerminalKeyDecoder::Result::Pending);  // only the last one waits
  EXPECT_EQ(keys, 599u);
  EXPECT_EQ(decoder.flushPending(key), TerminalKeyDecoder::Result::Key);
  // The flush must leave no byte behind, or a later key would be read as following that Esc.
  EXPECT_EQ(decoder.held(), 0u);
}

}  // namespace
}  // namespace bbs
