#include "console/number_style.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bbs {

namespace {

constexpr int kSignificantDigits = 7;

/// Appends the decimal digits of a whole number below ten million.
std::size_t appendWhole(unsigned long value, char* out) {
  char reversed[8];
  std::size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

/// The magnitude's 7 significant digits, rounded half away from zero from
/// the float's exact decimal value, and the decimal exponent of the first.
void significantDigits(double magnitude, char (&digits)[kSignificantDigits],
                       int& exponent) {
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

std::size_t formatConsoleNumber(float number,
                                char (&buffer)[kNumberTextCapacity]) {
  std::size_t length = 0;
  buffer[length++] = std::signbit(number) && number != 0.0f ? '-' : ' ';
  const double magnitude = std::fabs(static_cast<double>(number));
  if (std::isnan(number) || std::isinf(number)) {
    std::memcpy(buffer + length, std::isnan(number) ? "NAN" : "INF", 3);
    length += 3;
  } else if (magnitude < 1e7 && magnitude == std::floor(magnitude)) {
    // Counters: the common case, without any formatting library.
    length += appendWhole(static_cast<unsigned long>(magnitude), buffer + length);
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
      length += appendWhole(static_cast<unsigned long>(shown), buffer + length);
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
