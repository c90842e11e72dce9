// Keys from the Windows console: what ReadConsoleInputW reports of a key
// (its virtual-key code, the UTF-16 character it types, the state of the
// shift keys) turned into the console's keys.  Plain code with the console's
// documented values, so that it is tested on every platform.
//
// - A character key gives its code page 437 code (control characters as
//   typed: Enter 13, Backspace 8, Tab 9, Ctrl-A to Ctrl-Z 1 to 26); Esc,
//   which arrives with character 0, is 27.  A typed character that the code
//   page lacks is Unassigned.
// - The cursor and editing keys give their named keys, with Ctrl where the
//   console has a Ctrl form; Shift-Tab is ShiftTab; F1 to F12 alone are
//   Function keys; Ctrl-Break is CtrlBreak.
// - Any key with Alt, a modified function key, a Shift-arrow and every other
//   key that types nothing is Unassigned; the shift, control and lock keys
//   by themselves, and key releases, are no key at all.
#pragma once

#include <cstdint>
#include <optional>

#include "console/screen/keys.h"

namespace bbs {

/// One key record of the console, as the values ReadConsoleInputW gives.
struct ConsoleKeyRecord {
  bool keyDown = true;
  std::uint16_t virtualKey = 0;
  char16_t character = 0;
  std::uint32_t controlState = 0;
};

/// The console's values for the records (dwControlKeyState, wVirtualKeyCode).
namespace console_key {
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;
inline constexpr std::uint32_t kEnhanced = 0x0100;

inline constexpr std::uint16_t kCancel = 0x03;  // Ctrl-Break
inline constexpr std::uint16_t kBack = 0x08;
inline constexpr std::uint16_t kTab = 0x09;
inline constexpr std::uint16_t kReturn = 0x0D;
inline constexpr std::uint16_t kShiftKey = 0x10;
inline constexpr std::uint16_t kControlKey = 0x11;
inline constexpr std::uint16_t kMenuKey = 0x12;  // Alt
inline constexpr std::uint16_t kPause = 0x13;
inline constexpr std::uint16_t kCapsLock = 0x14;
inline constexpr std::uint16_t kEscape = 0x1B;
inline constexpr std::uint16_t kPageUp = 0x21;
inline constexpr std::uint16_t kPageDown = 0x22;
inline constexpr std::uint16_t kEnd = 0x23;
inline constexpr std::uint16_t kHome = 0x24;
inline constexpr std::uint16_t kLeft = 0x25;
inline constexpr std::uint16_t kUp = 0x26;
inline constexpr std::uint16_t kRight = 0x27;
inline constexpr std::uint16_t kDown = 0x28;
inline constexpr std::uint16_t kInsert = 0x2D;
inline constexpr std::uint16_t kDelete = 0x2E;
inline constexpr std::uint16_t kLeftWindows = 0x5B;
inline constexpr std::uint16_t kRightWindows = 0x5C;
inline constexpr std::uint16_t kApplications = 0x5D;
inline constexpr std::uint16_t kF1 = 0x70;
inline constexpr std::uint16_t kF12 = 0x7B;
inline constexpr std::uint16_t kNumLock = 0x90;
inline constexpr std::uint16_t kScrollLock = 0x91;
inline constexpr std::uint16_t kLeftShift = 0xA0;
inline constexpr std::uint16_t kRightMenu = 0xA5;
}  // namespace console_key

/// The key the record makes; nothing for a release, a shift or lock key
/// alone, and the first half of a character outside the 16-bit plane
/// (which the code page lacks anyway: the second half is Unassigned).
std::optional<Key> keyFromConsoleRecord(const ConsoleKeyRecord& record);

}  // namespace bbs
