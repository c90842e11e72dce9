// Code page 437: the character set of the screen.  Every code 0-255 has a
// glyph (the smiling faces, card suits and arrows of 1-31, the house of 127,
// the accented letters, box-drawing pieces and blocks of 128-255); code 0 is
// shown as a blank.  Keys typed as Unicode characters come back to their
// code page 437 code where the code page has one.
#pragma once

#include <string>
#include <string_view>

namespace bbs {

/// The Unicode character of the code's glyph (code 0 gives the blank).
char32_t cp437ToUnicode(unsigned char code);

/// The glyph of the code as UTF-8 (one to three bytes, never empty).
std::string_view cp437Utf8(unsigned char code);

/// The bytes with each code page 437 character from 128 up as its glyph in
/// UTF-8 (the bytes below 128 as they are): how a name typed in code page
/// 437 is spelled on a UTF-8 disk or in a UTF-8 script.
std::string utf8Spelling(std::string_view bytes);

/// The glyph of the code in plain ASCII for terminals without UTF-8: itself
/// for 32-126, a look-alike ("+", "-", "|", "#") for box and block pieces,
/// "?" for the rest.
char cp437Ascii(unsigned char code);

/// The code page 437 code of a typed Unicode character, or -1 when the code
/// page has none; the glyphs of the control codes 0-31 are not taken, so
/// that typing one never acts as a control key.
int unicodeToCp437(char32_t character);

}  // namespace bbs
