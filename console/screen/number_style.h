// The console number style: how printNumber spells a single-precision
// number.  A sign character (blank, or "-" for negatives), the magnitude
// rounded to 7 significant digits (halves away from zero, trailing zeros
// dropped), in plain form when it has at most 7 digits before the point and
// its last digit at most 7 places after it (".5", "42", ".0000001"), else in
// exponent form ("1E+07", "1.234567E-03"); then one blank.
#pragma once

#include <cstddef>

#include "console/base/text.h"

namespace bbs {

/// The longest number text there is, with room to spare.
inline constexpr std::size_t kNumberTextCapacity = 24;

/// Writes the number text into the buffer and returns its length; never
/// allocates.  Infinities and NaN, which the console never receives from
/// the programs, are spelled "INF" and "NAN" after the sign character.
std::size_t formatConsoleNumber(float number, char (&buffer)[kNumberTextCapacity]);

/// The number text as a Text.
Text consoleNumberText(float number);

}  // namespace bbs
