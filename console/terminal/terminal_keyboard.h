// Keys from a terminal: the bytes it sends, read as they come and decoded
// by the TerminalKeyDecoder (key_decoder.h) with the terminal's terminfo key
// strings, a lone Esc told from the start of a sequence by the decoder's
// short wait.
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
  bool ended_ = false;
};

}  // namespace bbs
