/*
 * Checks the text operations and the failure helpers against literal inputs and expected results.
 * The larger groups are tables walked by one loop, where SCOPED_TRACE adds the row's name to a
 * mismatch. Slices are computed while their table is built, but calls expected to fail are stored
 * as functions and run one by one through failureOf.
 */
#include "console/base/text.h"

#include <functional>

#include <gtest/gtest.h>

#include "tests/support/failure_of.h"

namespace bbs {
namespace {

using testing::failureOf;

TEST(TextFind, Cases) {
  struct Case {
    const char* name;
    long start;
    Text text, pattern;
    // Counted from the start of the text, not from the search start: "abcabc" searched from 2
    // gives 4.
    long expected;
  } cases[] = {
      {"found at start", 1, "abcabc", "abc", 1},
      {"found from start", 2, "abcabc", "abc", 4},
      {"not found", 1, "abc", "x", 0},
      {"empty text", 1, "", "a", 0},
      {"empty text, empty pattern", 1, "", "", 0},
      {"empty pattern gives start", 2, "abc", "", 2},
      {"empty pattern at last position", 3, "abc", "", 3},
      {"empty pattern past end", 4, "abc", "", 0},
      {"start past end", 5, "abc", "c", 0},
      {"pattern longer than text", 1, "ab", "abc", 0},
      {"case matters", 1, "ABC", "b", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(textFind(c.start, c.text, c.pattern), c.expected);
  }
  EXPECT_EQ(failureOf([] { textFind(0, "abc", "a"); }), FailureCode::IllegalFunctionCall);
}

TEST(TextSlices, Cases) {
  struct Case {
    const char* name;
    // Evaluated before the loop, so a failure raised here would carry no row name.
    Text actual, expected;
  } cases[] = {
      {"left", textLeft("abcdef", 2), "ab"},
      {"left zero", textLeft("abc", 0), ""},
      {"left beyond", textLeft("abc", 9), "abc"},
      {"mid", textMid("abcdef", 2, 3), "bcd"},
      {"mid cut short", textMid("abcdef", 5, 9), "ef"},
      {"mid past end", textMid("abc", 4, 1), ""},
      {"mid zero", textMid("abc", 1, 0), ""},
      {"mid to end", textMid("abcdef", 3), "cdef"},
      {"trim left", textTrimLeft("  a b  "), "a b  "},
      {"trim right", textTrimRight("  a b  "), "  a b"},
      {"trim keeps tabs", textTrimRight("a\t "), "a\t"},
      {"trim blanks only", textTrimLeft("   "), ""},
      {"trim right blanks only", textTrimRight("   "), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.actual, c.expected);
  }
}

TEST(TextFailures, IllegalFunctionCall) {
  struct Case {
    const char* name;
    std::function<void()> action;
  } cases[] = {
      {"left negative", [] { textLeft("abc", -1); }},
      {"mid start zero", [] { textMid("abc", 0, 1); }},
      {"mid negative length", [] { textMid("abc", 1, -1); }},
      {"concatenation too long", [] { textConcat(Text(32767, 'a'), "b"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failureOf(c.action), FailureCode::IllegalFunctionCall);
  }
  // The longest result allowed: 32766 + 1 is exactly 32767, while the table's 32767 + 1 fails.
  EXPECT_EQ(textConcat(Text(32766, 'a'), "b").size(), 32767u);
}

TEST(Text, UpperCasesTheLettersAToZOnly) {
  // The neighbours of a and z, digits, and code page 437's own letters
  // (a umlaut 132, e acute 130) stay as they are.
  EXPECT_EQ(upperCaseLetters("azAZ`{@[09_.$"), "AZAZ`{@[09_.$");
  // The x ends the second escape because it is no hex digit; a letter from a to f there would be
  // read as part of it.
  EXPECT_EQ(upperCaseLetters("\x84\x82x"), "\x84\x82X");
  EXPECT_EQ(upperCaseLetters(""), "");
}

TEST(Failure, MessagesAndAddresses) {
  EXPECT_STREQ(failureMessage(53), "File not found");
  EXPECT_STREQ(failureMessage(75), "Path/File access error");
  EXPECT_STREQ(failureMessage(99), "Unprintable error");
  // The two calls must stay separate in the source, since their addresses are expected to differ.
  const auto first = callSiteAddress(CallSite::current());
  const auto second = callSiteAddress(CallSite::current());
  EXPECT_NE(first, second);
  // Stops the test on a wrong length, because the checks below index up to first[8].
  ASSERT_EQ(first.size(), 9u);
  EXPECT_EQ(first[4], ':');
  for (int i : {0, 1, 2, 3, 5, 6, 7, 8}) {
    // isxdigit also accepts a to f, so islower rules those out; the casts keep negative char
    // values from reaching either function.
    EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(first[i])) &&
                !std::islower(static_cast<unsigned char>(first[i])));
  }
}

}  // namespace
}  // namespace bbs
