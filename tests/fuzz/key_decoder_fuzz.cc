// Feeds arbitrary bytes to both key decoders: the byte rule of piped input
// (ByteKeyDecoder) and the terminal's escape-sequence decoding
// (TerminalKeyDecoder with a terminal type's terminfo key strings).  Neither
// may crash or hang, no sequence may stay pending after the wait, and every
// key
// they give is one the editor knows: a character key of any code, F1 to
// F12 as a Function key, or another named key without a code, and never
// the end of input.  The byte rule gives one character key per byte, Enter
// for a line feed, and nothing only for the line feed of CR LF.
//
// Input: a byte choosing the terminal type and UTF-8 or raw bytes (raw
// bytes read, for an odd seed, as ISO-8859-1's characters), a byte
// seeding how the bytes are cut into the pieces the terminal "sends" and
// when the decoder's wait runs out, then the bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/screen/keyboard.h"
#include "console/screen/keys.h"
#include "console/terminal/key_decoder.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using bbs::Key;
using bbs::KeyName;
using bbs::fuzz::check;

void checkKey(const Key& key) {
  check(key.name <= KeyName::Unassigned, "a key name out of range, or the end of input");
  if (key.name == KeyName::Function) {
    check(key.code >= 1 && key.code <= 12, "a Function key other than F1 to F12");
  } else if (key.name != KeyName::Character) {
    check(key.code == 0, "a named key carries a code");
  }
}

void decodeBytes(std::string_view bytes) {
  bbs::ByteKeyDecoder decoder;
  bool afterReturn = false;
  for (const char byte : bytes) {
    Key key;
    const bool made = decoder.decode(static_cast<unsigned char>(byte), key);
    const bool lineFeedOfCrLf = byte == '\n' && afterReturn;
    afterReturn = byte == '\r';
    check(made != lineFeedOfCrLf, "a byte other than the LF of CR LF made no key");
    if (!made) continue;
    checkKey(key);
    check(key.name == KeyName::Character, "a byte made a named key");
    const unsigned char expected = byte == '\n' ? 13 : static_cast<unsigned char>(byte);
    check(key.code == expected, "a byte made another character's key");
  }
}

constexpr const char* kTerminalTypes[] = {"xterm", "xterm-256color", "linux", "screen",
                                          "vt100", "rxvt",           ""};

/// The key strings of each type, read from terminfo once.
const std::vector<bbs::KeyString>& keyStrings(std::size_t type) {
  static std::vector<std::vector<bbs::KeyString>> strings = [] {
    std::vector<std::vector<bbs::KeyString>> all;
    for (const char* name : kTerminalTypes) all.push_back(bbs::terminfoKeyStrings(name));
    return all;
  }();
  return strings[type];
}

void decodeTerminal(std::string_view bytes, std::uint8_t kind, std::uint8_t seed) {
  const std::size_t type = (kind >> 1) % std::size(kTerminalTypes);
  bbs::TerminalKeyDecoder decoder((kind & 1) != 0, keyStrings(type));
  if ((kind & 1) == 0 && (seed & 1) != 0) {
    // Without UTF-8, now and then the bytes of an 8-bit locale: ISO-8859-1.
    std::array<char32_t, 256> latin1{};
    for (int byte = 160; byte < 256; ++byte) latin1[static_cast<std::size_t>(byte)] = byte;
    decoder.useEightBitCharacters(latin1);
  }
  using Result = bbs::TerminalKeyDecoder::Result;
  unsigned random = seed;
  auto nextRandom = [&random] {
    random = random * 1103515245u + 12345u;
    return (random >> 16) & 0x7fff;
  };
  // No step of the decoding may give more keys than there were bytes.
  std::size_t keys = 0;
  auto take = [&](Result result, const Key& key) {
    if (result != Result::Key) return false;
    checkKey(key);
    check(++keys <= bytes.size(), "more keys than bytes");
    return true;
  };
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t piece = 1 + nextRandom() % 16;
    decoder.feed(bytes.substr(at, piece));
    at += piece;
    for (;;) {
      Key key;
      Result result = decoder.next(key);
      // Sometimes the rest of a sequence comes in time, sometimes not.
      if (result == Result::Pending && (nextRandom() & 3) == 0) {
        result = decoder.flushPending(key);
      }
      if (!take(result, key)) break;
    }
  }
  for (;;) {
    Key key;
    Result result = decoder.next(key);
    if (result == Result::Pending) result = decoder.flushPending(key);
    check(result != Result::Pending, "a sequence still pending after the wait");
    if (!take(result, key)) break;
  }
  check(decoder.held() == 0, "bytes left over after the wait");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bbs::fuzz::FuzzInput input(data, size);
  const std::uint8_t kind = input.byte();
  const std::uint8_t seed = input.byte();
  const std::string_view bytes = input.rest();
  decodeBytes(bytes);
  decodeTerminal(bytes, kind, seed);
  return 0;
}
