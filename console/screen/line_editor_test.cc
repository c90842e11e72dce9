/*
 * Types scripted keys into a line editor on a blank or prepared screen, then compares the reply,
 * the edit position, the beep count and the cells of the screen with worked-out results. Scripts
 * pass through keysOf, which turns text into keys, and typeInto, which presses them in order and
 * hands back the last answer. The larger groups run from tables of cases, each with its own screen
 * and editor, so beeps and cursor positions start afresh. Where one test feeds an editor several
 * scripts, its state and the screen's counters carry over from step to step. The reply value rules
 * are checked last, on plain text without a screen.
 */
#include "console/screen/line_editor.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace bbs {
namespace {

/// The keys of a little script: characters stand for their character keys
/// (control characters included), "{Name}" for a named key.
std::vector<Key> keysOf(const std::string& script) {
  // Built once and shared by all calls. An unlisted name makes at() throw, so a misspelt key fails
  // its test instead of being dropped. AltX and Kanji map to the same key value, so the editor
  // cannot tell them apart; the two names only make the scripts readable.
  static const std::map<std::string, Key> named = {
      {"Left", Key::named(KeyName::Left)},
      {"Right", Key::named(KeyName::Right)},
      {"Up", Key::named(KeyName::Up)},
      {"Down", Key::named(KeyName::Down)},
      {"Home", Key::named(KeyName::Home)},
      {"End", Key::named(KeyName::End)},
      {"Ins", Key::named(KeyName::Insert)},
      {"Del", Key::named(KeyName::Delete)},
      {"PgUp", Key::named(KeyName::PageUp)},
      {"CtrlLeft", Key::named(KeyName::CtrlLeft)},
      {"CtrlRight", Key::named(KeyName::CtrlRight)},
      {"CtrlEnd", Key::named(KeyName::CtrlEnd)},
      {"CtrlHome", Key::named(KeyName::CtrlHome)},
      {"ShiftTab", Key::named(KeyName::ShiftTab)},
      {"F1", Key::named(KeyName::Function, 1)},
      {"F12", Key::named(KeyName::Function, 12)},
      {"AltX", Key::named(KeyName::Unassigned)},
      {"Kanji", Key::named(KeyName::Unassigned)},  // a typed character code page 437 lacks
      {"Break", Key::named(KeyName::CtrlBreak)},
  };
  std::vector<Key> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    // A brace always starts a name, so a script cannot type '{' itself, and each one needs its
    // closing brace.
    if (script[i] == '{') {
      const std::size_t close = script.find('}', i);
      keys.push_back(named.at(script.substr(i + 1, close - i - 1)));
      // Leaves i on the closing brace, and the loop's ++i then steps past it. In "a{Up}b" the
      // brace is at 1 and its close at 4, so the name is the 2 characters from 2, and reading goes
      // on at 5 with 'b'.
      i = close;
    } else {
      // The cast keeps codes above 127 positive where char is signed: "\xdd" must arrive as 0xDD.
      keys.push_back(Key::character(static_cast<unsigned char>(script[i])));
    }
  }
  return keys;
}

/// Feeds the keys and returns the last outcome.
EditOutcome typeInto(LineEditor& editor, const std::string& script) {
  EditOutcome outcome = EditOutcome::More;
  // Pressing does not stop at Reply or Break, and each answer replaces the one before, so a script
  // that tests an outcome must end with the key that causes it. An empty script gives More.
  for (const Key& key : keysOf(script)) outcome = editor.press(key);
  return outcome;
}

TEST(LineEditor, EveryKey) {
  struct Case {
    const char* name;
    // A hex escape takes in all hex digits that follow it, so a control character written as \x..
    // must not stand directly before a typed digit or a letter a to f in the same literal; split
    // the string there.
    std::string keys;
    std::string reply;
    std::size_t editPosition;
    bool insertMode;
    // The exact number of beeps, so a 0 also demands that the keys stay silent.
    unsigned beeps;
  } cases[] = {
      // clang-format off
      {"typing", "abc", "abc", 3, false, 0},
      {"overwrite in the middle", "abc{Left}{Left}X", "aXc", 2, false, 0},
      {"insert in the middle", "abc{Left}{Left}{Ins}X", "aXbc", 2, true, 0},
      {"Ctrl-R switches insert mode", "abc\x0b\x12X", "Xabc", 1, true, 0},
      {"Ins twice is overwrite again", "ab{Home}{Ins}{Ins}X", "Xb", 1, false, 0},
      {"Left switches insert mode off", "ab{Ins}{Left}X", "aX", 2, false, 0},
      {"Left at the start does nothing", "{Left}a", "a", 1, false, 0},
      {"Ctrl-] is Left", "ab\x1d", "ab", 1, false, 0},
      {"Right inside the reply moves", "ab{Home}{Right}", "ab", 1, false, 0},
      {"Right at the end types a blank", "ab{Right}", "ab ", 3, false, 0},
      {"Ctrl-\\ is Right", "ab\x1c", "ab ", 3, false, 0},
      {"Backspace", "abc\b", "ab", 2, false, 0},
      {"Backspace in the middle", "abc{Left}\b", "ac", 1, false, 0},
      {"Backspace at 0 deletes the character there", "abc{Home}\b", "bc", 0, false, 0},
      {"Backspace keeps insert mode", "abc{Ins}\b", "ab", 2, true, 0},
      {"Del", "abc{Home}{Del}", "bc", 0, false, 0},
      {"Del at the end does nothing", "abc{Del}", "abc", 3, false, 0},
      {"Del keeps insert mode", "abc{Home}{Ins}{Del}", "bc", 0, true, 0},
      {"Ctrl-Left to the previous word", "one two three{CtrlLeft}", "one two three", 8, false, 0},
      {"Ctrl-Left twice", "one two three{CtrlLeft}{CtrlLeft}", "one two three", 4, false, 0},
      {"Ctrl-Left from inside a word", "one two{Left}{CtrlLeft}", "one two", 4, false, 0},
      {"Ctrl-B is Ctrl-Left", "one two\x02", "one two", 4, false, 0},
      {"Ctrl-Right to the next word",
       "one two three{Home}{CtrlRight}", "one two three", 4, false, 0},
      {"Ctrl-Right from the last word to the end",
       "one two{Left}{CtrlRight}", "one two", 7, false, 0},
      {"Ctrl-F is Ctrl-Right", "a.b{Home}\x06", "a.b", 2, false, 0},
      {"word keys switch insert mode off", "ab cd{Ins}{CtrlLeft}", "ab cd", 3, false, 0},
      {"Home", "abc{Home}", "abc", 0, false, 0},
      {"Ctrl-K is Home", "abc\x0b", "abc", 0, false, 0},
      {"End", "abc{Home}{End}", "abc", 3, false, 0},
      {"Ctrl-N is End", "abc{Home}\x0e", "abc", 3, false, 0},
      {"Ctrl-End deletes to the end", "abcdef{Left}{Left}{Left}{CtrlEnd}", "abc", 3, false, 0},
      {"Ctrl-E is Ctrl-End", "abcdef{Home}{Right}\x05", "a", 1, false, 0},
      {"Esc deletes the reply", "abc{Ins}\x1b", "", 0, false, 0},
      {"Ctrl-U is Esc", "abc\x15", "", 0, false, 0},
      {"Tab from 0", "\t", "        ", 8, false, 0},
      {"Tab to the next multiple of 8", "ab\t", "ab      ", 8, false, 0},
      {"Tab at a multiple of 8 goes to the next", "abcdefgh\t", "abcdefgh        ", 16, false, 0},
      {"Tab overwrites", "abcdefghij{Home}\t", "        ij", 8, false, 0},
      {"Tab inserts in insert mode", "ab{Home}{Ins}\t", "        ab", 8, true, 0},
      {"Ctrl-J does nothing", "a\nb", "ab", 2, false, 0},
      {"F keys do nothing", "a{F1}{F12}", "a", 1, false, 0},
      {"other keys beep", "a{Up}{Down}{PgUp}{CtrlHome}{ShiftTab}{AltX}", "a", 1, false, 6},
      {"characters code page 437 lacks beep and leave the reply as it is",
       "ab{Kanji}{Kanji}/F{Home}{Ins}{Kanji}", "ab/F", 0, true, 3},
      {"Ctrl-G, Ctrl-L, Ctrl-^, Ctrl-_ beep", "a\x07\x0c\x1e\x1f", "a", 1, false, 4},
      {"unlisted control characters are typed", "a\x01\x19\x1a", "a\x01\x19\x1a", 4, false, 0},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen = Screen();
    // Column 10 is index 9 of rowText, which is where the 9 and the 10 in the checks below come
    // from. With the 20 cells checked behind it, a reply in this table can have at most 51
    // characters before the row of 80 runs out.
    screen.placeCursor(5, 10);
    LineEditor editor(screen);
    EXPECT_EQ(typeInto(editor, c.keys), EditOutcome::More);
    EXPECT_EQ(editor.reply(), c.reply);
    EXPECT_EQ(editor.editPosition(), c.editPosition);
    EXPECT_EQ(editor.insertMode(), c.insertMode);
    EXPECT_EQ(screen.beepCount(), c.beeps);
    // The echo shows the reply from column 10; the cursor is on editPosition.
    EXPECT_EQ(screen.rowText(5).substr(9, c.reply.size()), c.reply);
    // Catches characters left behind by a deletion: after "abc" and Backspace, column 12 must be
    // blank again.
    EXPECT_EQ(screen.rowText(5).substr(9 + c.reply.size(), 20), std::string(20, ' '));
    EXPECT_EQ(screen.cursorRow(), 5);
    EXPECT_EQ(screen.cursorColumn(), 10 + static_cast<int>(c.editPosition));
  }
}

TEST(LineEditor, ReplyLimitOf255) {
  Screen screen;
  LineEditor editor(screen);
  typeInto(editor, std::string(255, 'x'));
  EXPECT_EQ(screen.beepCount(), 0u);
  // Two beeps: the 'y' is refused, and so is Right, because at the end of the reply it would type
  // a blank.
  typeInto(editor, "y{Right}");
  EXPECT_EQ(editor.reply(), std::string(255, 'x'));
  EXPECT_EQ(screen.beepCount(), 2u);
  typeInto(editor, "{Home}{Ins}z");  // inserting would lengthen it too
  EXPECT_EQ(screen.beepCount(), 3u);
  // Works only because Home also ends the insert mode switched on in the step before; still
  // inserting, the 'y' would be refused with a fourth beep.
  typeInto(editor, "{Home}y");  // overwriting does not
  EXPECT_EQ(editor.reply(), "y" + std::string(254, 'x'));
  EXPECT_EQ(screen.beepCount(), 3u);

  // A Tab types all its blanks or, past the limit, none.
  struct TabCase {
    const char* name;
    std::string keys;
    std::string reply;
    unsigned beeps;
  } tabCases[] = {
      {"would pass the limit", std::string(250, 'x') + "\t", std::string(250, 'x'), 1},
      {"fits", std::string(241, 'x') + "\t", std::string(241, 'x') + "       ", 0},
      {"a multiple of 8 near the limit", std::string(248, 'x') + "\t", std::string(248, 'x'), 1},
      {"overwrites within the reply", std::string(255, 'x') + "{Home}\t",
       "        " + std::string(247, 'x'), 0},
      {"inserting would pass it", std::string(250, 'x') + "{Home}{Ins}\t", std::string(250, 'x'),
       1},
  };
  // The sums behind the cases: from 241 the next multiple of 8 is 248, so 7 blanks fit, while from
  // 248 or 250 it is 256, one past the limit. Inserting 8 blanks at the start of 250 would make
  // 258, but overwriting at the start of 255 leaves the length alone.
  for (const auto& c : tabCases) {
    SCOPED_TRACE(c.name);
    Screen tabScreen;
    LineEditor tabbing(tabScreen);
    typeInto(tabbing, c.keys);
    EXPECT_EQ(tabbing.reply(), c.reply);
    EXPECT_EQ(tabScreen.beepCount(), c.beeps);
  }
}

TEST(LineEditor, EchoOverTheRow) {
  Screen screen;
  screen.writeCharacters("previous long text");
  // Must come before the editor is made, since the reply starts wherever the cursor stands at that
  // moment.
  screen.placeCursor(1, 1);
  LineEditor editor(screen);
  typeInto(editor, "new");
  EXPECT_EQ(screen.rowText(1).substr(0, 20), "newvious long text  ");
  // The reply grows to 16 characters and shrinks to 9, so columns 10 to 16 are blanked, and only
  // the "xt" of the old text in columns 17 and 18 survives.
  typeInto(editor, "er and longer\b\b\b\b\b\b\b");  // back to "newer and"
  // What the reply no longer covers is blanked; beyond its reach stays.
  EXPECT_EQ(screen.rowText(1).substr(0, 20), "newer and       xt  ");
}

TEST(LineEditor, EchoInTheCurrentColours) {
  Screen screen;
  screen.setColour(15, 6);
  LineEditor editor(screen);
  typeInto(editor, "ab\b");
  // Background 6 in the high bits and foreground 15 in the low ones give 0x6F. The cell emptied by
  // Backspace must carry it too, not the default 0x07.
  EXPECT_EQ(screen.cell(1, 1), (Cell{'a', 0x6F}));
  EXPECT_EQ(screen.cell(1, 2), (Cell{' ', 0x6F}));
}

TEST(LineEditor, ControlCharactersEchoAsGlyphs) {
  Screen screen;
  LineEditor editor(screen);
  // Each code must fill one cell and move the cursor by one, from column 1 to 4, rather than act
  // as a control code.
  typeInto(editor, "\x01\x1a\xdd");
  EXPECT_EQ(screen.rowText(1).substr(0, 3), "\x01\x1a\xdd");
  EXPECT_EQ(screen.cursorColumn(), 4);
}

TEST(LineEditor, WrapsAndScrollsAtRow24) {
  Screen screen;
  // The two marks show how far the window moved: 'B' in row 1 afterwards means exactly one row.
  screen.putCell(1, 1, 'A');
  screen.putCell(2, 1, 'B');
  screen.placeCursor(24, 78);
  LineEditor editor(screen);
  // "abc" fills columns 78 to 80 of row 24, and 'd' needs a new row, which scrolls the start of
  // the reply up to row 23.
  typeInto(editor, "abcde");
  EXPECT_EQ(screen.cell(1, 1).code, 'B');
  EXPECT_EQ(screen.rowText(23).substr(77), "abc");
  EXPECT_EQ(screen.rowText(24).substr(0, 2), "de");
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 3);
  // The editor was made on row 24, so reaching row 23 shows that its remembered places moved along
  // with the scroll.
  typeInto(editor, "{Home}");
  EXPECT_EQ(screen.cursorRow(), 23);
  EXPECT_EQ(screen.cursorColumn(), 78);
  typeInto(editor, "{Ins}X");  // insert shifts every character on
  EXPECT_EQ(screen.rowText(23).substr(77), "Xab");
  EXPECT_EQ(screen.rowText(24).substr(0, 4), "cde ");
  // Redrawing the longer reply across both rows must not scroll again.
  EXPECT_EQ(screen.scrollCount(), 1u);
}

TEST(LineEditor, CursorPastTheEndAfterColumn80) {
  Screen screen;
  screen.placeCursor(5, 71);
  LineEditor editor(screen);
  typeInto(editor, "0123456789");
  EXPECT_EQ(screen.cursorRow(), 5);
  // The cursor waits at 81 instead of moving to row 6, as after any printing in column 80. Left
  // then goes to position 9, which is column 71 + 9 = 80.
  EXPECT_EQ(screen.cursorColumn(), 81);
  typeInto(editor, "{Left}");
  EXPECT_EQ(screen.cursorColumn(), 80);
}

TEST(LineEditor, CtrlTSwitchesTheSoftKeyLine) {
  Screen screen;
  LineEditor editor(screen);
  typeInto(editor, "a\x14");
  EXPECT_TRUE(screen.keyLineShown());
  EXPECT_EQ(screen.rowText(25).substr(0, 10), "1       2 ");
  // The second press must blank row 25 again, and neither press may enter a character into the
  // reply.
  typeInto(editor, "\x14");
  EXPECT_FALSE(screen.keyLineShown());
  EXPECT_EQ(screen.rowText(25), std::string(80, ' '));
  EXPECT_EQ(editor.reply(), "a");
}

TEST(LineEditor, EnterAndBreakPlaceTheCursor) {
  struct Case {
    const char* name;
    std::string keys;
    EditOutcome outcome;
    // The reply starts in column 10, so behind "abc" is 13 and position 2 is 12. The Break cases
    // press Home first, since otherwise the cursor would already stand at 13 and the move would go
    // unseen.
    int column;
  } cases[] = {
      {"Enter at the end", "abc\r", EditOutcome::Reply, 13},
      {"Enter in the middle stays at the edit position", "abc{Left}\r", EditOutcome::Reply, 12},
      {"Ctrl-C goes behind the last character", "abc{Home}\x03", EditOutcome::Break, 13},
      {"Ctrl-Break", "abc{Home}{Break}", EditOutcome::Break, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    screen.placeCursor(3, 10);
    LineEditor editor(screen);
    EXPECT_EQ(typeInto(editor, c.keys), c.outcome);
    EXPECT_EQ(screen.cursorRow(), 3);
    EXPECT_EQ(screen.cursorColumn(), c.column);
  }
}

TEST(ReplyValue, Rules) {
  struct Case {
    const char* name;
    std::string reply;
    // An empty text and no value are different results: blanks alone are a valid empty reply,
    // while nullopt marks one to be refused. For "one," the value ends at the comma, and the comma
    // itself is then more than blanks, so there is no value.
    std::optional<Text> value;
  } cases[] = {
      {"empty", "", ""},
      {"blanks only", "   ", ""},
      {"a word", "names.bbs", "names.bbs"},
      {"blanks around a word", "  word  ", "word"},
      {"quoted keeps its blanks", "\"  word  \"", "  word  "},
      {"blanks before and after quotes", "  \" w \"   ", " w "},
      {"unclosed quote runs to the end", "\" open, still ", " open, still "},
      {"inner blanks stay", "two words", "two words"},
      {"a comma", "one,two", std::nullopt},
      {"a trailing comma", "one,", std::nullopt},
      {"a comma inside quotes", "\"one,two\"", "one,two"},
      {"text after the closing quote", "\"one\"two", std::nullopt},
      {"a comma after the closing quote", "\"one\",", std::nullopt},
      {"a quote inside a word is kept", "ab\"c", "ab\"c"},
      {"empty quotes", "\"\"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(replyValue(c.reply), c.value);
  }
}

}  // namespace
}  // namespace bbs
