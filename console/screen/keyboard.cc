/*
 * Makes keys from bytes, carrying one flag between calls.
 */
#include "console/screen/keyboard.h"

namespace bbs {

bool ByteKeyDecoder::decode(unsigned char byte, Key& key) {
  const bool afterCarriageReturn = afterCarriageReturn_;
  // Updated before the early return, so in CR LF LF the second LF is Enter.
  afterCarriageReturn_ = byte == '\r';
  if (byte == '\n' && afterCarriageReturn) return false;
  key = Key::character(byte == '\n' ? kEnterCode : byte);
  return true;
}

}  // namespace bbs
