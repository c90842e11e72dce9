// Room console/base, the lowest: texts, failures, the thrown ends, stop
// signals, code page 437 and byte scans, which every other room builds on.
//
// Texts and the text operations both programs use.  A text is a sequence of
// 0 to 32767 8-bit characters (code page 437 on the screen), held by value.
// Positions are counted from 1; every failure goes through raiseFailure.
#pragma once

#include <string>

#include "console/base/failure.h"

namespace bbs {

using Text = std::string;

/// The longest text there can be.
inline constexpr std::size_t kMaxTextLength = 32767;

/// The characters of the first text, then those of the second; fails with
/// "Illegal function call" when the result would exceed kMaxTextLength.
Text textConcat(const Text& first, const Text& second, const CallSite& site = CallSite::current());

/// Position of the first occurrence of the pattern at or after start; 0 when
/// there is none or the text is empty; for an empty pattern, start when it is
/// at most the text's length, else 0.  A start below 1 fails.
long textFind(long start, const Text& text, const Text& pattern,
              const CallSite& site = CallSite::current());

/// textFind from position 1.
long textFind(const Text& text, const Text& pattern);

/// The first n characters (all of them when n exceeds the length); n below
/// 0 fails.
Text textLeft(const Text& text, long n, const CallSite& site = CallSite::current());

/// n characters from position start, cut short at the end of the text; a
/// start past the end gives the empty text; start below 1 or n below 0 fails.
Text textMid(const Text& text, long start, long n, const CallSite& site = CallSite::current());

/// textMid to the end of the text.
Text textMid(const Text& text, long start, const CallSite& site = CallSite::current());

/// The text without its leading blanks (character 32 only).
Text textTrimLeft(const Text& text);

/// The text without its trailing blanks (character 32 only).
Text textTrimRight(const Text& text);

/// The character with the letters a to z changed to A to Z: the only case
/// folding file names know (code page 437's other letters stay as they are).
constexpr char upperCaseLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// The text with the letters a to z changed to A to Z.
Text upperCaseLetters(const Text& text);

}  // namespace bbs
