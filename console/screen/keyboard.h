// Where keys come from.  The Keyboard interface has two makers in the
// programs: the terminal (console/terminal/terminal_keyboard.h) and standard
// input when it is not a terminal (console/terminal/piped_keyboard.h: every
// byte is a key); tests script their keys (tests/support/test_console.h).
//
// Bytes as keys: every byte is the character key of its code, except that
// a carriage return or a line feed is Enter and a line feed directly after a
// carriage return is dropped, so that CR, LF and CR LF each end one reply.
#pragma once

#include "console/screen/keys.h"

namespace bbs {

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  /// The next key, waiting for it as long as it takes; EndOfInput once no
  /// key can come any more (and from then on).
  virtual Key readKey() = 0;

  /// Drops the keys typed that have not been read yet.
  virtual void discardWaiting() = 0;
};

/// Turns bytes into keys by the rule above.
class ByteKeyDecoder {
 public:
  /// The key the byte makes; false when it makes none (the LF of CR LF).
  bool decode(unsigned char byte, Key& key);

 private:
  bool afterCarriageReturn_ = false;
};

}  // namespace bbs
