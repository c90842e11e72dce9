/*
 * Checks the exact text, sign character and closing blank included, that consoleNumberText gives
 * for single-precision numbers. One test lists chosen values for the signs, the choice of form and
 * the rounding. The other compares whole numbers below ten million with std::to_string.
 */
#include "console/screen/number_style.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace bbs {
namespace {

// The ties are floats that hold their half exactly. 1234566.5 would become 1234566 if halves went
// to the even digit, so the expected 1234567 tells the two rules apart.
TEST(ConsoleNumberStyle, Examples) {
  struct Case {
    const char* name;
    float value;
    const char* expected;
  } cases[] = {
      {"zero", 0.0f, " 0 "},
      {"negative zero", -0.0f, " 0 "},
      {"five", 5.0f, " 5 "},
      {"minus five", -5.0f, "-5 "},
      {"forty-two", 42.0f, " 42 "},
      {"a half has no leading zero", 0.5f, " .5 "},
      {"minus a quarter", -0.25f, "-.25 "},
      {"pi to seven digits", 3.14159265f, " 3.141593 "},
      {"seventh place after the point", 0.0000001f, " .0000001 "},
      {"largest seven-digit number", 9999999.0f, " 9999999 "},
      {"ten million", 10000000.0f, " 1E+07 "},
      {"last digit too far after the point", 0.001234567f, " 1.234567E-03 "},
      {"eighth place after the point", 0.00000001f, " 1E-08 "},
      {"plain with a fraction", 123.456f, " 123.456 "},
      {"small but plain", 0.000015f, " .000015 "},
      {"large negative", -1e10f, "-1E+10 "},
      {"two-digit exponent", 1.5e-20f, " 1.5E-20 "},
      {"largest float", 3.4028235e38f, " 3.402823E+38 "},
      {"tie rounds away from zero, not to even", 12345665.0f, " 1.234567E+07 "},
      {"tie below ten million", 1234566.5f, " 1234567 "},
      {"below a tie rounds down", 1234566.25f, " 1234566 "},
      {"rounding carries into a new digit", 0.0099999996f, " .01 "},
      {"negative tie", -1234566.5f, "-1234567 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(consoleNumberText(c.value), c.expected);
  }
}

TEST(ConsoleNumberStyle, WholeNumbersBelowTenMillionArePlainDigits) {
  // Around every change in the number of digits, and a stride through all.
  std::vector<long> values;
  for (long power = 1; power <= 10000000; power *= 10) {
    // Around 1000 this gives 998 to 1001. The test below drops the -1 that comes from power 1 and
    // the values from ten million on, which take the exponent form.
    for (long near = power - 2; near <= power + 1; ++near) {
      if (near >= 0 && near < 10000000) values.push_back(near);
    }
  }
  for (long value = 0; value < 10000000; value += 9973) values.push_back(value);
  for (long value : values) {
    SCOPED_TRACE(value);
    // A float holds whole numbers up to 16777216 exactly, so the cast loses nothing here.
    EXPECT_EQ(consoleNumberText(static_cast<float>(value)), " " + std::to_string(value) + " ");
    // Negative zero prints with a blank, not with "-".
    if (value != 0) {
      EXPECT_EQ(consoleNumberText(-static_cast<float>(value)), "-" + std::to_string(value) + " ");
    }
  }
}

}  // namespace
}  // namespace bbs
