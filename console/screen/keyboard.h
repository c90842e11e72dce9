// Where keys come from.  The Keyboard interface has three makers: the
// terminal (console/terminal/terminal_keyboard.h), standard input when it is
// not a terminal (console/terminal/piped_keyboard.h: every byte is a key),
// and a script of keys for tests (ScriptedKeyboard).
//
// Bytes as keys: every byte is the character key of its code, except that
// a carriage return or a line feed is Enter and a line feed directly after a
// carriage return is dropped, so that CR, LF and CR LF each end one reply.
#pragma once

#include <deque>
#include <string>
#include <string_view>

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

/// Keys from a script, for tests: keys and bytes queued up front or later;
/// EndOfInput once the script is used up.
class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  /// Queues the bytes as keys by the bytes-as-keys rule.
  explicit ScriptedKeyboard(std::string_view bytes) { type(bytes); }

  /// Queues the bytes as keys by the bytes-as-keys rule.
  void type(std::string_view bytes);
  /// Queues one key.
  void press(Key key) { keys_.push_back(key); }
  /// Keys queued and not read yet.
  std::size_t waiting() const { return keys_.size(); }

  Key readKey() override;
  /// Nothing: a script has no keys typed ahead by accident, and the keys
  /// queued for later replies must survive a failure report's key wait.
  void discardWaiting() override {}

 private:
  ByteKeyDecoder decoder_;
  std::deque<Key> keys_;
};

}  // namespace bbs
