/*
 * Checks that withoutPadding strips well-formed delay marks from a capability string and leaves
 * lookalikes untouched.
 */
#include "console/terminal/terminal_capabilities.h"

#include <gtest/gtest.h>

namespace bbs {
namespace {

// The delay may be fractional and carry * or /, and a mark may stand anywhere in the string.
TEST(Padding, SpecificationsAreRemovedAndNothingElse) {
  struct Case {
    const char* capability;
    const char* expected;
  } cases[] = {
      {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},
      {"\x1b[%i%p1%d;%p2%dH$<5>", "\x1b[%i%p1%d;%p2%dH"},
      {"$<2*/>\x1b[m$<1.5*>x", "\x1b[mx"},
      {"$<>", "$<>"},          // no delay: not padding
      {"$<5", "$<5"},          // unfinished
      {"price $<x>", "price $<x>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capability);
    EXPECT_EQ(withoutPadding(c.capability), c.expected);
  }
}

}  // namespace
}  // namespace bbs
