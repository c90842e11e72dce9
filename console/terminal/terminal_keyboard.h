// Keys from a terminal, decoded by libtermkey: the terminal's escape
// sequences for the arrows, Home, End, Ins, Del, PgUp, PgDn, the F keys and
// their Ctrl/Shift/Alt forms come from its terminfo entry and the common
// xterm forms, typed UTF-8 characters arrive whole.  libtermkey is a
// feed-and-timeout decoder: a lone Esc is told from the start of a sequence
// by a short wait (its default, 50 ms), and tests drive it without a
// terminal by feeding bytes and forcing the timeout.
//
// What becomes of each key: typed characters become their code page 437
// character keys where the code page has one, and Unassigned (a beep)
// where it has not; Ctrl with @, a letter, [, \, ], ^ or _ becomes the
// control character 0-31; Enter 13, Tab 9, Backspace (8 or DEL) 8, Esc 27;
// Shift-Tab, the Ctrl forms of Left, Right, Home, End, PgUp and PgDn, and F1
// to F12 alone are named keys; Alt with anything and the F keys with a
// modifier are Unassigned.  Mouse and other reports are not keys.
//
// Every byte reaches libtermkey through a KeySequenceGuard, which keeps the
// shapes of control sequences that make libtermkey crash, or wait forever,
// from reaching it: whatever a terminal sends or a paste holds, the
// keyboard goes on.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/terminal/key_sequence_guard.h"
#include "console/screen/keyboard.h"
#include "console/terminal/terminal.h"

struct TermKey;

namespace bbs {

class TerminalKeyDecoder {
 public:
  enum class Result {
    Key,      // a key was decoded
    None,     // no byte is waiting
    Pending,  // the start of a sequence: wait a little, then flushPending
    End,      // the terminal has gone
  };

  /// A decoder reading the terminal on the descriptor.
  TerminalKeyDecoder(int descriptor, bool utf8);
  /// A decoder of bytes fed to it, for a terminal of the given type.
  TerminalKeyDecoder(const char* terminalType, bool utf8);
  ~TerminalKeyDecoder();
  TerminalKeyDecoder(const TerminalKeyDecoder&) = delete;
  TerminalKeyDecoder& operator=(const TerminalKeyDecoder&) = delete;

  /// Adds bytes as if the terminal had sent them.
  void feed(std::string_view bytes);
  /// Reads what the terminal has sent; false on a read error.  When the
  /// terminal has gone, the keys already received still come, then End.
  bool readAvailable();
  /// The next key from the bytes received so far.
  Result next(Key& key);
  /// After the wait: the bytes of an unfinished sequence as keys (a lone
  /// Esc is Esc).
  Result flushPending(Key& key);
  /// How long to wait for the rest of a sequence.
  int waitMilliseconds() const;

 private:
  /// Hands the bytes to libtermkey through the guard.
  void push(std::string_view bytes);
  /// One answer of libtermkey, waiting for the rest of a sequence or not;
  /// tells the guard when libtermkey holds no byte any more.
  int getKey(void* termKeyKey, bool force);
  Result translate(int result, const void* termKeyKey, Key& key) const;

  TermKey* termKey_;
  bool utf8_;
  int descriptor_ = -1;
  bool closed_ = false;  // the terminal's end was read
  KeySequenceGuard guard_;
};

class TerminalKeyboard : public Keyboard {
 public:
  /// Reads keys from the terminal on the descriptor, which the session has
  /// put in raw mode; holds the session open while it lives.
  TerminalKeyboard(int descriptor, bool utf8, std::shared_ptr<TerminalSession> session);

  Key readKey() override;
  /// Throws away what was typed ahead: the terminal's input queue and the
  /// decoder's bytes.
  void discardWaiting() override;

 private:
  std::shared_ptr<TerminalSession> session_;
  int descriptor_;
  TerminalKeyDecoder decoder_;
  bool ended_ = false;
};

}  // namespace bbs
