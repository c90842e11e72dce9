/*
 * Runs byte strings through a guard and compares the output with the input or with a rewritten
 * form. The two tables give each case a fresh guard, and the last test keeps one guard by hand so
 * that it can call caughtUp between two passes.
 */
#include "console/terminal/key_sequence_guard.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace bbs {
namespace {

/// What the guard passes on for the bytes, given in one piece or in
/// several.
std::string guarded(const std::vector<std::string>& pieces, bool utf8 = true) {
  // One guard takes all the pieces, so a sequence cut between two passes is still followed to its
  // final byte.
  KeySequenceGuard guard(utf8);
  std::string out;
  for (const std::string& piece : pieces) guard.pass(piece, out);
  return out;
}

// C3 announces one continuation byte, so the 155 after it is text and ")F" stays. An Esc after C3
// is no continuation: it clears the count and starts a sequence as usual.
TEST(KeySequenceGuard, PassesEveryKeyAsItCame) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"text", "abc 123"},
      {"arrows and Home", "\x1b[A\x1b[D\x1b[H\x1bOD"},
      {"Ctrl-Left", "\x1b[1;5D"},
      {"Del and PgDn with Ctrl", "\x1b[3~\x1b[6;5~"},
      {"F12", "\x1b[24~"},
      {"Shift-Tab", "\x1b[Z"},
      {"a key of the extended form", "\x1b[97;5u"},
      {"modified key with its character", "\x1b[27;5;97~"},
      {"lone Esc, Alt-x", "\x1b\x1bx"},
      {"UTF-8 with 155 as a continuation byte", "\xc3\x9b)F"},
      {"box drawing with 155 inside", "\xe2\x95\x9b F"},
      {"a lead byte cut short", "\xc3\x1b[A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(guarded({c.bytes}), c.bytes);
  }
}

// 1114112 is 0x110000, one past the largest code point, so its "u" becomes "@". Of the 20 digits,
// 16 pass, the 17th comes out as "@" and the rest go with the final "A". In "Esc [ inside" the
// inner "[" is itself a final byte, so the "~" after it is plain text.
TEST(KeySequenceGuard, EndsShapesNoKeyHasWithAnAt) {
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    bool utf8;
    std::string expected;
  } cases[] = {
      {"intermediate byte before a letter", {"\x1b[)Fx"}, true, "\x1b[)@x"},
      {"the same in pieces", {"\x1b[", ")", "Fx"}, true, "\x1b[)@x"},
      {"initial byte before a letter", {"\x1b[?A"}, true, "\x1b[?@"},
      {"one-byte introducer, raw bytes", {"\x9b)F"}, false, "\x9b)@"},
      {"155 alone is an introducer in UTF-8 too", {"\x9b)F"}, true, "\x9b)@"},
      {"254 announces no continuation", {"\xfe\x9b)F"}, true, "\xfe\x9b)@"},
      {"raw bytes have no continuations", {"\xc3\x9b)F"}, false, "\xc3\x9b)@"},
      {"extended form without its code", {"\x1b[;5u"}, true, "\x1b[;5@"},
      {"extended form past the last character", {"\x1b[1114112u"}, true, "\x1b[1114112@"},
      {"tilde without any parameter", {"\x1b[~"}, true, "\x1b[@"},
      {"27 without the character", {"\x1b[27;5;~"}, true, "\x1b[27;5;@"},
      {"mouse report takes no bytes along", {"\x1b[M\x9b)F"}, true, "\x1b[@\x9b)@"},
      {"a start inside, raw", {"\x9b\x9b<A"}, false, "\x9b\x9b<@"},
      {"Esc [ inside", {"\x1b[1\x1b[~"}, true, "\x1b[1\x1b@~"},
      {"too long: cut, rest dropped", {"\x1b[" + std::string(20, '1') + "Ax"}, true,
       "\x1b[" + std::string(16, '1') + "@x"},
      {"Alt-P is no device string", {"\x1bPab"}, true, "\x1b@ab"},
      {"Alt-] is no system string", {"\x1b]ab"}, true, "\x1b@ab"},
      {"one-byte strings end at once", {"\x90" "a\x9d" "b"}, false, "\x90\x9c" "a\x9d\x9c" "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(guarded(c.pieces, c.utf8), c.expected);
  }
}

TEST(KeySequenceGuard, StartsAfreshOnceLibtermkeyCaughtUp) {
  // A terminal's own key sequence may end where no key of the common forms
  // ends (Shift-Del "Esc [ 3 $" on rxvt): once it was taken whole, the next
  // key is a key of its own.
  KeySequenceGuard guard(true);
  std::string out;
  guard.pass("\x1b[3$", out);
  // The "$" left the sequence marked and waiting for its final byte; without this call the "F"
  // would be that byte and come out as "@".
  guard.caughtUp();
  guard.pass("F", out);
  EXPECT_EQ(out, "\x1b[3$F");
}

}  // namespace
}  // namespace bbs
