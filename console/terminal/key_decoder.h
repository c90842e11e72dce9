// Keys from the bytes a terminal sends: a feed-and-timeout decoder driven by
// tables, so that tests and fuzzers can run it without a terminal or a wait.
//
// What it knows, whatever the terminal's type says:
//  - the terminal's own key strings from its terminfo entry, where it has
//    one (terminfoKeyStrings), tried first;
//  - the common spellings of the editing keys: Esc [ A-D and Esc O A-D for
//    the arrows; Esc [ H / F, Esc O H / F, Esc [ 1 ~ / 4 ~ and Esc [ 7 ~ /
//    8 ~ for Home and End; Esc [ 2 ~, 3 ~, 5 ~, 6 ~ for Ins, Del, PgUp,
//    PgDn; Esc O P-S, Esc [ 11-15 ~, 17-21 ~, 23 ~, 24 ~ and the Linux
//    console's Esc [ [ A-E for F1 to F12; Esc [ Z for Shift-Tab;
//  - xterm's modifier scheme, Esc [ 1 ; m X and Esc [ n ; m ~ (m - 1 is a
//    sum of 1 Shift, 2 Alt, 4 Ctrl, 8 Meta), rxvt's Ctrl and Shift forms
//    (Esc O a-d, Esc [ n ^, Esc [ n $), and the Esc [ code ; m u form;
//  - in raw mode (no UTF-8) the one-byte introducers 155 (Esc [) and 143
//    (Esc O).
// Any other control sequence, complete by its grammar (parameter bytes
// 48-63, intermediate bytes 32-47, a final byte 64-126), is no key and is
// skipped whole; one broken off by a byte that cannot belong to it is
// skipped up to that byte, which is read afresh; an unfinished one longer
// than kLongestSequence is not waited for but skipped as far as it goes.  Nothing is ever held back
// waiting for a string end, and no sequence's shape can make the decoder
// read outside its bytes.
//
// What becomes of each key: typed characters (UTF-8, or the bytes of an
// 8-bit character set when told its characters) become their code page 437
// character keys where the code page has one, and Unassigned (a beep)
// where it has not (malformed UTF-8 too); without either, a byte of 128
// and above is the code page 437 code itself; a control byte is the character
// of its code, except that CR is Enter (13) and DEL is Backspace (8); a
// lone Esc is Esc (27) once the wait has run out; Shift-Tab, the Ctrl
// forms of Left, Right, Home, End, PgUp and PgDn, and F1 to F12 alone are
// named keys; Alt or Meta with anything and the F keys with a modifier are
// Unassigned; Ctrl with @, a letter, [, \, ], ^ or _ in the u form is the
// control character 0-31.  Mouse, position and mode reports, and the
// markers of a bracketed paste, are not keys.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/screen/keys.h"

namespace bbs {

/// A key's byte sequence from a terminal description.
struct KeyString {
  std::string bytes;
  Key key;
};

/// The key strings of the terminal type's terminfo entry (arrows, Home,
/// End, Ins, Del, PgUp, PgDn, Shift-Tab, F1 to F12) that start with Esc,
/// 143 or 155, less those that spell a key of the keypad in application
/// mode (vt100 names Esc O w F9: it is the keypad's 7); none when the type
/// is null, empty or unknown.
std::vector<KeyString> terminfoKeyStrings(const char* terminalType);

class TerminalKeyDecoder {
 public:
  enum class Result {
    Key,      // a key was decoded
    None,     // no byte is waiting
    Pending,  // the start of a sequence: wait a little, then flushPending
  };

  /// How long the rest of a sequence, or of a UTF-8 character, may take to
  /// come: long enough for a slow link that splits them, short enough that
  /// a lone Esc still acts at once to the operator.
  static constexpr int kWaitMilliseconds = 250;
  /// The longest unfinished control sequence waited for.
  static constexpr std::size_t kLongestSequence = 64;

  /// A decoder of UTF-8 or of raw bytes, with the terminal's own key
  /// strings besides the common ones.
  explicit TerminalKeyDecoder(bool utf8, std::vector<KeyString> keyStrings = {});

  /// Adds bytes as the terminal sent them.
  void feed(std::string_view bytes);
  /// The next key from the bytes fed so far.
  Result next(Key& key);
  /// After the wait: the first byte of the unfinished sequence as its key
  /// (a lone Esc is Esc); None when nothing is held.
  Result flushPending(Key& key);
  /// Drops every byte held.
  void clear();
  /// Without UTF-8: reads bytes 128-255 as the characters of the locale's
  /// 8-bit character set (0: no character), each then its code page 437
  /// code where the code page has one and Unassigned where not.
  void useEightBitCharacters(const std::array<char32_t, 256>& characters) {
    eightBitCharacters_ = characters;
    haveEightBitCharacters_ = true;
  }
  /// Bytes fed and not decoded yet.
  std::size_t held() const { return bytes_.size() - next_; }

 private:
  enum class Step { Key, Skip, Incomplete, Empty };
  /// Decodes the front of the held bytes: a key, a sequence to skip, or
  /// too few bytes to tell (never when forced); `used` says how many.
  Step step(std::string_view bytes, bool force, Key& key, std::size_t& used) const;
  Step controlSequence(std::string_view bytes, std::size_t start, bool force, Key& key,
                       std::size_t& used) const;
  Step shiftThreeSequence(std::string_view bytes, std::size_t start, bool force, Key& key,
                          std::size_t& used) const;
  /// The wait ran out inside a sequence: its first byte alone as a key.
  Step brokenOff(std::string_view bytes, Key& key, std::size_t& used) const;
  Step character(std::string_view bytes, bool force, Key& key, std::size_t& used) const;
  Result decode(bool force, Key& key);

  bool utf8_;
  bool haveEightBitCharacters_ = false;
  std::array<char32_t, 256> eightBitCharacters_{};
  std::vector<KeyString> keyStrings_;
  std::string bytes_;
  std::size_t next_ = 0;  // the first byte not decoded yet
};

}  // namespace bbs
