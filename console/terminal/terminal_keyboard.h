// Keys from a terminal: the bytes it sends, read as they come and decoded
// by the TerminalKeyDecoder (key_decoder.h) with the terminal's terminfo key
// strings, a lone Esc told from the start of a sequence by a wait for the
// rest of it: the decoder's 250 ms, or ESCDELAY's milliseconds where that
// is set (the variable curses programs read for the same wait).  In a
// locale of an 8-bit character set (ISO-8859-1, say) a typed byte is that
// set's character, taken into code page 437.
//
// Bytes typed before the session set raw mode were cooked by the terminal,
// which turned each Enter (CR) into LF when its modes had ICRNL on: among
// those bytes, and only there, a LF is Enter.  While a key is awaited, a
// resize of the terminal or a continue after a stop (the session's wake
// descriptor) redraws the screen through the session.
#pragma once

#include <cstddef>
#include <memory>

#include "console/screen/keyboard.h"
#include "console/terminal/key_decoder.h"
#include "console/terminal/terminal.h"

namespace bbs {

/// The longest wait for the rest of a sequence that ESCDELAY may ask for.
inline constexpr long kLongestSequenceWait = 10000;

/// The milliseconds to wait for the rest of a sequence: those of the
/// ESCDELAY value when it is a whole number from 1 to 10000, the decoder's
/// own wait otherwise (no value, or one that is not such a number).
int sequenceWaitMilliseconds(const char* escapeDelay);

class TerminalKeyboard : public Keyboard {
 public:
  /// Reads keys from the terminal on the descriptor, which the session has
  /// put in raw mode (the session may be null); the terminal's type names
  /// its terminfo key strings (null: none).
  TerminalKeyboard(int descriptor, bool utf8, const char* terminalType,
                   std::shared_ptr<TerminalSession> session);

  /// The next key; EndOfInput once the terminal has gone and every key it
  /// sent before has been read.
  Key readKey() override;
  /// Throws away what was typed ahead: the terminal's input queue and the
  /// decoder's bytes.
  void discardWaiting() override;

 private:
  /// Reads what the terminal has sent into the decoder; false at its end
  /// or on a read error.
  bool readAvailable();
  /// Waits for input, the milliseconds at most (-1: no limit); false when
  /// the wait ran out.
  bool wait(int milliseconds);

  /// How often a key wait looks at the terminal's size.
  static constexpr int kSizeCheckMilliseconds = 250;

  std::shared_ptr<TerminalSession> session_;
  int descriptor_;
  TerminalKeyDecoder decoder_;
  std::size_t cookedBytes_ = 0;  // bytes still to come in which LF is Enter
  int sequenceWait_;             // milliseconds for the rest of a sequence
  bool ended_ = false;
};

}  // namespace bbs
