#include "console/terminal/key_sequence_guard.h"

#include <algorithm>
#include <cstring>

namespace bbs {
namespace {

constexpr unsigned char kEscape = 27;
constexpr unsigned char kSequenceIntroducer = 155;  // the one-byte Esc [
constexpr unsigned char kDeviceString = 144;        // the one-byte Esc P
constexpr unsigned char kSystemString = 157;        // the one-byte Esc ]
constexpr unsigned char kStringEnd = 156;
/// Bytes after the introducer that a sequence may have; libtermkey holds
/// 16 parameters, and 16 bytes cannot make more.
constexpr int kLongestSequence = 16;
/// The largest parameter value that matters; larger ones stay at this.
constexpr long kValueCap = 10'000'000;
constexpr long kLargestCodepoint = 0x10FFFF;

/// The UTF-8 continuation bytes that a lead byte announces, as libtermkey
/// counts them (254 and 255 announce none).
int continuationsAfter(unsigned char lead) {
  if (lead >= 0xFE) return 0;
  if (lead >= 0xFC) return 5;
  if (lead >= 0xF8) return 4;
  if (lead >= 0xF0) return 3;
  if (lead >= 0xE0) return 2;
  if (lead >= 0xC0) return 1;
  return 0;
}

bool isFinal(unsigned char code) { return code >= 64 && code <= 127; }

}  // namespace

void KeySequenceGuard::pass(std::string_view bytes, std::string& out) {
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (state_ == State::Sequence || state_ == State::DropSequence) {
      passSequenceByte(code, out);
      continue;
    }
    // A continuation byte that a UTF-8 lead byte announced belongs to its
    // character, even the byte 155.
    if (utf8_ && continuationBytes_ > 0 && (code & 0xC0) == 0x80) {
      --continuationBytes_;
      out += byte;
      continue;
    }
    continuationBytes_ = 0;
    const bool afterEscape = state_ == State::Escape;
    state_ = State::Text;
    if (afterEscape && (code == 'P' || code == ']')) {
      out += '@';
    } else if (code == kDeviceString || code == kSystemString) {
      out += byte;
      out += static_cast<char>(kStringEnd);
    } else if ((afterEscape && code == '[') || code == kSequenceIntroducer) {
      out += byte;
      state_ = State::Sequence;
      length_ = 0;
      marked_ = false;
      nested_ = false;
      afterInnerEscape_ = false;
      parametersEnd_ = false;
      parameter_ = 0;
      digits_ = false;
      values_ = {};
      numbered_ = {};
    } else {
      out += byte;
      if (code == kEscape) state_ = State::Escape;
      if (utf8_) continuationBytes_ = continuationsAfter(code);
    }
  }
}

void KeySequenceGuard::passSequenceByte(unsigned char code, std::string& out) {
  // libtermkey takes every byte up to one of codes 64 to 127 as part of the
  // sequence, control bytes and Esc included.
  if (state_ == State::DropSequence) {
    if (isFinal(code)) state_ = State::Text;
    return;
  }
  // Where libtermkey may start reading afresh after giving up on a part.
  if (code == kSequenceIntroducer || (afterInnerEscape_ && code == '[')) nested_ = true;
  afterInnerEscape_ = code == kEscape;
  if (isFinal(code)) {
    out += safeFinal(code);
    state_ = State::Text;
    return;
  }
  if (++length_ > kLongestSequence) {
    out += '@';
    state_ = State::DropSequence;
    return;
  }
  out += static_cast<char>(code);
  if (code == kDeviceString || code == kSystemString) {
    out += static_cast<char>(kStringEnd);
    return;
  }
  // The parameters as libtermkey reads them: an initial byte first, then
  // digits and ";" up to an intermediate byte; anything else is skipped.
  if (length_ == 1 && code >= '<' && code <= '?') {
    marked_ = true;
  } else if (parametersEnd_) {
  } else if (code >= '0' && code <= '9') {
    if (parameter_ < static_cast<int>(values_.size())) {
      long& value = values_[static_cast<std::size_t>(parameter_)];
      value = digits_ ? std::min(value * 10 + (code - '0'), kValueCap) : code - '0';
      numbered_[static_cast<std::size_t>(parameter_)] = true;
    }
    digits_ = true;
  } else if (code == ';') {
    ++parameter_;
    digits_ = false;
  } else if (code >= 32 && code <= 47) {
    marked_ = true;
    parametersEnd_ = true;
  }
}

char KeySequenceGuard::safeFinal(unsigned char code) const {
  const auto plain = static_cast<char>(code);
  if (nested_) return '@';
  if (marked_ && std::strchr("ABCDEFHPQRSZ", plain) != nullptr) return '@';
  switch (plain) {
    case 'M':
    case 'm':
      return '@';
    case 'u':
      return numbered_[0] && values_[0] <= kLargestCodepoint ? plain : '@';
    case '~':
      // With no parameter at all the first is never read; 27 is followed
      // by a character code in the third.
      if (parameter_ == 0 && !numbered_[0]) return '@';
      if (numbered_[0] && values_[0] == 27 &&
          !(numbered_[2] && values_[2] <= kLargestCodepoint)) {
        return '@';
      }
      return plain;
    default:
      return plain;
  }
}

void KeySequenceGuard::caughtUp() {
  if (state_ == State::Escape || state_ == State::Sequence) state_ = State::Text;
  continuationBytes_ = 0;
}

}  // namespace bbs
