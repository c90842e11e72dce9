/*
 * Checks that delay marks are stripped from terminal strings, and that an 8-bit locale's character
 * table yields output bytes for code page 437 codes.
 */
#include "console/terminal/terminal_capabilities.h"

#include <array>

#include <gtest/gtest.h>

namespace bbs {
namespace {

TEST(Padding, SpecificationsAreRemovedAndNothingElse) {
  struct Case {
    const char* capability;
    const char* expected;
  } cases[] = {
      {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},
      {"\x1b[%i%p1%d;%p2%dH$<5>", "\x1b[%i%p1%d;%p2%dH"},
      {"$<2*/>\x1b[m$<1.5*>x", "\x1b[mx"},
      {"$<>", "$<>"},  // no delay: not padding
      {"$<5", "$<5"},  // unfinished
      {"price $<x>", "price $<x>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capability);
    EXPECT_EQ(withoutPadding(c.capability), c.expected);
  }
}

TEST(LocaleGlyphs, AnEightBitLocaleShowsTheGlyphsItHas) {
  std::array<char32_t, 256> latin1{};
  // In ISO-8859-1 these bytes equal their code points; the entries below 160 stay 0, so the table
  // offers nothing for them.
  for (int byte = 160; byte < 256; ++byte) latin1[static_cast<std::size_t>(byte)] = byte;
  TerminalCapabilities capabilities;
  capabilities.useLocaleGlyphs(latin1);
  struct Case {
    // Code 130 is U+00E9, found at byte 0xe9, while the block 219 has no entry and gives 0.
    int code;
    int byte;  // 0: none, the ASCII look-alike stays
  } cases[] = {{130, 0xe9}, {142, 0xc4}, {156, 0xa3}, {21, 0xa7}, {219, 0}, {221, 0}, {'A', 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(capabilities.localeGlyphs[static_cast<std::size_t>(c.code)], c.byte);
  }
}

}  // namespace
}  // namespace bbs
