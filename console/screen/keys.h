// The keys the console reads.  A key is either a character key with its
// code page 437 code (the control characters included: Enter is 13,
// Backspace 8, Tab 9, Esc 27, Ctrl-A to Ctrl-Z are 1 to 26), or one of the
// named keys that have no character.  Keyboards turn whatever their source
// delivers into these; the line editor decides what each one does.
#pragma once

#include <cstdint>

namespace bbs {

enum class KeyName : std::uint8_t {
  Character,  // `code` holds the character
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  Insert,
  Delete,
  PageUp,
  PageDown,
  CtrlLeft,
  CtrlRight,
  CtrlHome,
  CtrlEnd,
  CtrlPageUp,
  CtrlPageDown,
  ShiftTab,
  Function,  // F1 to F12 alone; `code` holds the number
  CtrlBreak,
  Unassigned,  // any other key: modified F keys, Alt combinations, and
               // typed characters that code page 437 lacks
  EndOfInput,  // no key can ever come again (piped input exhausted)
};

struct Key {
  KeyName name = KeyName::Character;
  std::uint8_t code = 0;

  /// The character key of a code.
  static constexpr Key character(unsigned char code) { return Key{KeyName::Character, code}; }
  /// A named key.
  static constexpr Key named(KeyName name, std::uint8_t code = 0) { return Key{name, code}; }
  friend bool operator==(const Key&, const Key&) = default;
};

inline constexpr std::uint8_t kEnterCode = 13;
inline constexpr std::uint8_t kBackspaceCode = 8;
inline constexpr std::uint8_t kTabCode = 9;
inline constexpr std::uint8_t kEscapeCode = 27;
inline constexpr std::uint8_t kCtrlCCode = 3;

}  // namespace bbs
