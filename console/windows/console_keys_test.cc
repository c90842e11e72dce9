/*
 * Checks keyFromConsoleRecord against a table of hand-made records, each beside the result it must
 * give. One loop runs the rows in turn, and a failed expectation does not stop it, so a single run
 * reports every row that is wrong. The records are plain values, so no console is needed.
 */
#include "console/windows/console_keys.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace bbs {
namespace {

namespace ck = console_key;

// An empty key means the record must give no key at all, which differs from a press reported as
// Unassigned.
struct Case {
  std::string name;
  ConsoleKeyRecord record;
  std::optional<Key> key;
};

// Fixes keyDown to true, so the release row builds its record directly.
ConsoleKeyRecord press(std::uint16_t virtualKey, char16_t character,
                       std::uint32_t controlState = 0) {
  return ConsoleKeyRecord{true, virtualKey, character, controlState};
}

// Neighbouring rows often differ in one value to reach another branch. Key 0xDE with U+00E9 gives
// code 0x82, but with U+20AC, which code page 437 lacks, it gives Unassigned.
TEST(ConsoleKeys, RecordsAsTheConsoleSendsThem) {
  const Key unassigned = Key::named(KeyName::Unassigned);
  const std::vector<Case> cases = {
      {"letter", press('A', u'a'), Key::character('a')},
      {"shifted letter", press('A', u'A', ck::kShift), Key::character('A')},
      {"accented letter", press(0xDE, u'\u00e9'), Key::character(0x82)},
      {"character the code page lacks", press(0xDE, u'\u20ac'), unassigned},
      {"Enter", press(ck::kReturn, u'\r'), Key::character(kEnterCode)},
      {"Backspace", press(ck::kBack, u'\b'), Key::character(kBackspaceCode)},
      {"Tab", press(ck::kTab, u'\t'), Key::character(kTabCode)},
      {"Shift-Tab", press(ck::kTab, u'\t', ck::kShift), Key::named(KeyName::ShiftTab)},
      {"Esc with character 0", press(ck::kEscape, 0), Key::character(kEscapeCode)},
      {"Ctrl-C", press('C', 3, ck::kLeftCtrl), Key::character(kCtrlCCode)},
      {"Ctrl-Z", press('Z', 26, ck::kRightCtrl), Key::character(26)},
      {"Ctrl-Break", press(ck::kCancel, 0, ck::kLeftCtrl), Key::named(KeyName::CtrlBreak)},
      {"Left", press(ck::kLeft, 0, ck::kEnhanced), Key::named(KeyName::Left)},
      {"Ctrl-Left", press(ck::kLeft, 0, ck::kLeftCtrl | ck::kEnhanced),
       Key::named(KeyName::CtrlLeft)},
      {"Shift-Right", press(ck::kRight, 0, ck::kShift), unassigned},
      {"Ctrl-End", press(ck::kEnd, 0, ck::kRightCtrl), Key::named(KeyName::CtrlEnd)},
      {"Ctrl-PgDn", press(ck::kPageDown, 0, ck::kLeftCtrl), Key::named(KeyName::CtrlPageDown)},
      {"Home on the keypad", press(ck::kHome, 0), Key::named(KeyName::Home)},
      {"Insert", press(ck::kInsert, 0), Key::named(KeyName::Insert)},
      {"Delete", press(ck::kDelete, 0), Key::named(KeyName::Delete)},
      {"F1", press(ck::kF1, 0), Key::named(KeyName::Function, 1)},
      {"F12", press(ck::kF12, 0), Key::named(KeyName::Function, 12)},
      {"Shift-F3", press(ck::kF1 + 2, 0, ck::kShift), unassigned},
      {"Alt-X", press('X', u'x', ck::kLeftAlt), unassigned},
      {"Alt-Left", press(ck::kLeft, 0, ck::kLeftAlt), unassigned},
      {"AltGr types its character", press('Q', u'@', ck::kRightAlt | ck::kLeftCtrl),
       Key::character('@')},
      {"a key that types nothing", press(ck::kApplications, 0), unassigned},
      {"Shift alone", press(ck::kShiftKey, 0, ck::kShift), std::nullopt},
      {"Ctrl alone", press(ck::kControlKey, 0, ck::kLeftCtrl), std::nullopt},
      {"Caps Lock", press(ck::kCapsLock, 0), std::nullopt},
      {"a release", ConsoleKeyRecord{false, 'A', u'a', 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Adds the row's name to a failure message, since all rows fail at the same line.
    SCOPED_TRACE(c.name);
    // Compares the optionals themselves, so a missing key fails the row without being
    // dereferenced.
    EXPECT_EQ(keyFromConsoleRecord(c.record), c.key);
  }
}

}  // namespace
}  // namespace bbs
