#include "console/screen/number_style.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bbs {

namespace {

constexpr int kSignificantDigits = 7;

/// The two digits of each number 0 to 99.
constexpr struct DigitPairs {
  char digits[200] = {};
  constexpr DigitPairs() {
    for (int i = 0; i < 100; ++i) {
      digits[2 * i] = static_cast<char>('0' + i / 10);
      digits[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
} kDigitPairs;

/// Appends the decimal digits of a whole number below ten million.
std::size_t appendWhole(std::uint32_t value, char* out) {
  // Counters are printed for every listing line: two digits a step, from
  // the last.
  const std::size_t count = value < 10        ? 1
                            : value < 100     ? 2
                            : value < 1000    ? 3
                            : value < 10000   ? 4
                            : value < 100000  ? 5
                            : value < 1000000 ? 6
                                              : 7;
  char* p = out + count;
  while (value >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs.digits + 2 * (value % 100), 2);
    value /= 100;
  }
  if (value >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs.digits + 2 * value, 2);
  } else {
    *--p = static_cast<char>('0' + value);
  }
  return count;
}

/// The magnitude's 7 significant digits, rounded half away from zero from
/// the float's exact decimal value, and the decimal exponent of the first.
void significantDigits(double magnitude, char (&digits)[kSignificantDigits], int& exponent) {
  // A float's exact decimal expansion has at most about 112 significant
  // digits; printing all of them lets the tie be seen exactly, where
  // printf's own rounding would round halves to even.
  char exact[160];
  std::snprintf(exact, sizeof exact, "%.120e", magnitude);
  exponent = std::atoi(std::strchr(exact, 'e') + 1);
  char all[kSignificantDigits + 1];
  std::size_t taken = 0;
  const char* p = exact;
  for (; taken < sizeof all && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') all[taken++] = *p;
  }
  bool roundUp = all[kSignificantDigits] >= '5';
  for (int i = 0; i < kSignificantDigits; ++i) digits[i] = all[i];
  if (!roundUp) return;
  for (int i = kSignificantDigits - 1; i >= 0; --i) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  // Every digit carried over: 9999999.5 becomes 1000000 times ten.
  digits[0] = '1';
  ++exponent;
}

}  // namespace

std::size_t formatConsoleNumber(float number, char (&buffer)[kNumberTextCapacity]) {
  std::size_t length = 0;
  buffer[length++] = std::signbit(number) && number != 0.0f ? '-' : ' ';
  const double magnitude = std::fabs(static_cast<double>(number));
  // NaN and the infinities fail the first test.
  const bool belowTenMillion = magnitude < 1e7;
  const auto whole = static_cast<std::uint32_t>(belowTenMillion ? magnitude : 0);
  if (std::isnan(number) || std::isinf(number)) {
    std::memcpy(buffer + length, std::isnan(number) ? "NAN" : "INF", 3);
    length += 3;
  } else if (belowTenMillion && static_cast<double>(whole) == magnitude) {
    // Counters: the common case, without any formatting library.
    length += appendWhole(whole, buffer + length);
  } else {
    char digits[kSignificantDigits];
    int exponent = 0;
    significantDigits(magnitude, digits, exponent);
    int count = kSignificantDigits;
    while (count > 1 && digits[count - 1] == '0') --count;
    const int lastPlace = exponent - (count - 1);  // power of ten of the last digit
    if (exponent <= kSignificantDigits - 1 && lastPlace >= -kSignificantDigits) {
      if (exponent >= 0) {
        for (int i = 0; i <= exponent; ++i) {
          buffer[length++] = i < count ? digits[i] : '0';
        }
        if (count > exponent + 1) {
          buffer[length++] = '.';
          for (int i = exponent + 1; i < count; ++i) buffer[length++] = digits[i];
        }
      } else {
        buffer[length++] = '.';
        for (int i = 0; i < -exponent - 1; ++i) buffer[length++] = '0';
        for (int i = 0; i < count; ++i) buffer[length++] = digits[i];
      }
    } else {
      buffer[length++] = digits[0];
      if (count > 1) {
        buffer[length++] = '.';
        for (int i = 1; i < count; ++i) buffer[length++] = digits[i];
      }
      buffer[length++] = 'E';
      buffer[length++] = exponent < 0 ? '-' : '+';
      const int shown = exponent < 0 ? -exponent : exponent;
      if (shown < 10) buffer[length++] = '0';
      length += appendWhole(static_cast<std::uint32_t>(shown), buffer + length);
    }
  }
  buffer[length++] = ' ';
  return length;
}

Text consoleNumberText(float number) {
  char buffer[kNumberTextCapacity];
  return Text(buffer, formatConsoleNumber(number, buffer));
}

}  // namespace bbs
