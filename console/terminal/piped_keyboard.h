// Keys from standard input when it is not a terminal: every byte is a key,
// by the bytes-as-keys rule of console/screen/keyboard.h.
#pragma once

#include <cstddef>

#include "console/screen/keyboard.h"

namespace bbs {

/// Keys from a file descriptor that is not a terminal: one key per byte,
/// EndOfInput at its end or on a read error.
class PipedKeyboard : public Keyboard {
 public:
  explicit PipedKeyboard(int fileDescriptor);
  Key readKey() override;
  /// Nothing: in a pipe every byte is part of the script, none is typed
  /// ahead by accident.
  void discardWaiting() override {}

 private:
  int fileDescriptor_;
  ByteKeyDecoder decoder_;
  char buffer_[4096];
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
};

}  // namespace bbs
