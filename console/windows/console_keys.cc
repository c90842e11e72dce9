/*
 * Turns one console key record into at most one Key through a chain of tests in which the first
 * match wins. Releases and modifier keys drop out first; Ctrl-Break, Alt combinations, editing
 * keys and function keys are then settled by virtual-key code, and what is left goes by the
 * character typed. The order matters, since many of these keys carry character 0 and would end as
 * Unassigned further down.
 */
#include "console/windows/console_keys.h"

#include "console/base/cp437.h"

namespace bbs {

namespace ck = console_key;

namespace {

/// A key that only modifies or locks others.
bool isModifierKey(std::uint16_t virtualKey) {
  switch (virtualKey) {
    case ck::kShiftKey:
    case ck::kControlKey:
    case ck::kMenuKey:
    case ck::kCapsLock:
    case ck::kNumLock:
    case ck::kScrollLock:
    case ck::kLeftWindows:
    case ck::kRightWindows: return true;
    // The left and right forms of Shift, Ctrl and Alt have neighbouring codes, 0xA0 to 0xA5, so
    // one range covers them.
    default: return virtualKey >= ck::kLeftShift && virtualKey <= ck::kRightMenu;
  }
}

/// The named key of a cursor or editing key; nothing for other keys.
std::optional<Key> editingKey(std::uint16_t virtualKey, bool ctrl, bool shift) {
  auto pick = [](KeyName plain, KeyName withCtrl, bool ctrlHeld) {
    return Key::named(ctrlHeld ? withCtrl : plain);
  };
  switch (virtualKey) {
    case ck::kUp: return Key::named(KeyName::Up);
    case ck::kDown: return Key::named(KeyName::Down);
    case ck::kLeft:
      // Ctrl is tested before Shift, so Ctrl-Shift-Left is still CtrlLeft.
      return ctrl ? Key::named(KeyName::CtrlLeft)
                  : Key::named(shift ? KeyName::Unassigned : KeyName::Left);
    case ck::kRight:
      return ctrl ? Key::named(KeyName::CtrlRight)
                  : Key::named(shift ? KeyName::Unassigned : KeyName::Right);
    case ck::kHome: return pick(KeyName::Home, KeyName::CtrlHome, ctrl);
    case ck::kEnd: return pick(KeyName::End, KeyName::CtrlEnd, ctrl);
    case ck::kPageUp: return pick(KeyName::PageUp, KeyName::CtrlPageUp, ctrl);
    case ck::kPageDown: return pick(KeyName::PageDown, KeyName::CtrlPageDown, ctrl);
    case ck::kInsert: return Key::named(KeyName::Insert);
    case ck::kDelete: return Key::named(KeyName::Delete);
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<Key> keyFromConsoleRecord(const ConsoleKeyRecord& record) {
  if (!record.keyDown || isModifierKey(record.virtualKey)) return std::nullopt;
  const bool alt = (record.controlState & (ck::kLeftAlt | ck::kRightAlt)) != 0;
  const bool ctrl = (record.controlState & (ck::kLeftCtrl | ck::kRightCtrl)) != 0;
  const bool shift = (record.controlState & ck::kShift) != 0;
  // AltGr arrives as right Alt with left Ctrl, and types a character.
  const bool altGr = (record.controlState & ck::kRightAlt) != 0 &&
                     (record.controlState & ck::kLeftCtrl) != 0 && record.character >= 32;
  if (record.virtualKey == ck::kCancel) return Key::named(KeyName::CtrlBreak);
  // AltGr with '@' goes on to the character step; the same modifiers with character 0, as on an
  // arrow key, end here.
  if (alt && !altGr) return Key::named(KeyName::Unassigned);
  if (auto key = editingKey(record.virtualKey, ctrl, shift)) return key;
  if (record.virtualKey >= ck::kF1 && record.virtualKey <= ck::kF12) {
    if (ctrl || shift) return Key::named(KeyName::Unassigned);
    // Counts from 1: 0x70 gives 1 and 0x7B gives 12.
    return Key::named(KeyName::Function,
                      static_cast<std::uint8_t>(record.virtualKey - ck::kF1 + 1));
  }
  // Chosen by key, not by character, because Esc can arrive with character 0.
  switch (record.virtualKey) {
    case ck::kReturn: return Key::character(kEnterCode);
    case ck::kBack: return Key::character(kBackspaceCode);
    case ck::kEscape: return Key::character(kEscapeCode);
    case ck::kTab: return shift ? Key::named(KeyName::ShiftTab) : Key::character(kTabCode);
    default: break;
  }
  const char16_t character = record.character;
  if (character == 0) {
    // Ctrl-Space and Ctrl-@ type the null character.
    if (ctrl && (record.virtualKey == ' ' || record.virtualKey == '2')) {
      return Key::character(0);
    }
    return Key::named(KeyName::Unassigned);
  }
  // Dropping the first surrogate makes a pair count as one key press, not two.
  if (character >= 0xD800 && character < 0xDC00) return std::nullopt;
  if (character < 32) return Key::character(static_cast<unsigned char>(character));
  const int code = unicodeToCp437(character);
  // Must precede the cast, which would turn -1 into code 255.
  if (code < 0) return Key::named(KeyName::Unassigned);
  return Key::character(static_cast<unsigned char>(code));
}

}  // namespace bbs
