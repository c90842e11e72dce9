/*
 * Reads input in blocks and feeds the bytes singly to a decoder until one completes a key.
 */
#include "console/terminal/piped_keyboard.h"

#include <unistd.h>

#include <cerrno>

#include "console/base/stop_signals.h"

namespace bbs {

PipedKeyboard::PipedKeyboard(int fileDescriptor) : fileDescriptor_(fileDescriptor) {}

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
    // An interrupted read is not the end: wait and read again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // The flag stays set, so later calls return EndOfInput without reading again.
      ended_ = true;
      continue;
    }
    next_ = 0;
    filled_ = static_cast<std::size_t>(got);
  }
}

}  // namespace bbs
