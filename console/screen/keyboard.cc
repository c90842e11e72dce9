#include "console/screen/keyboard.h"

namespace bbs {

bool ByteKeyDecoder::decode(unsigned char byte, Key& key) {
  const bool afterCarriageReturn = afterCarriageReturn_;
  afterCarriageReturn_ = byte == '\r';
  if (byte == '\n' && afterCarriageReturn) return false;
  key = Key::character(byte == '\n' ? kEnterCode : byte);
  return true;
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
