/*
 * Turns bytes into keys, from a file descriptor or from text supplied beforehand, through one
 * shared decoder that makes a carriage return, a line feed or the pair of them a single Enter.
 * Both keyboards give EndOfInput once nothing is left.
 */
#include "console/keyboard.h"

#include <unistd.h>

#include <cerrno>

#include "console/stop_signals.h"

namespace bbs {

bool ByteKeyDecoder::decode(unsigned char byte, Key& key) {
  // Saved before the next line overwrites it. The flag lives between calls, so a pair split over
  // two reads is still one Enter.
  const bool afterCarriageReturn = afterCarriageReturn_;
  afterCarriageReturn_ = byte == '\r';
  if (byte == '\n' && afterCarriageReturn) return false;
  key = Key::character(byte == '\n' ? kEnterCode : byte);
  return true;
}

PipedKeyboard::PipedKeyboard(int fileDescriptor)
    : fileDescriptor_(fileDescriptor) {}

Key PipedKeyboard::readKey() {
  for (;;) {
    while (next_ < filled_) {
      Key key;
      if (decoder_.decode(static_cast<unsigned char>(buffer_[next_++]), key)) {
        return key;
      }
    }
    if (ended_) return Key::named(KeyName::EndOfInput);
    waitForInput(fileDescriptor_, -1);
    const ssize_t got = ::read(fileDescriptor_, buffer_, sizeof buffer_);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Stays set, so later calls report the end without reading again.
      ended_ = true;
      continue;
    }
    next_ = 0;
    filled_ = static_cast<std::size_t>(got);
  }
}

void ScriptedKeyboard::type(std::string_view bytes) {
  for (char byte : bytes) {
    Key key;
    if (decoder_.decode(static_cast<unsigned char>(byte), key)) {
      keys_.push_back(key);
    }
  }
}

Key ScriptedKeyboard::readKey() {
  if (keys_.empty()) return Key::named(KeyName::EndOfInput);
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace bbs
