/*
 * Checks the conversion of single listing lines, first through the helpers that find the name, the
 * description column and the marker, then through convertLine as a whole. The cases are tables,
 * and each expected DIR line is written out in full. The helper converted hands convertLine a used
 * buffer and folds the returned kind and the text into one value to compare.
 */
#include "catform/line_conversion.h"

#include <gtest/gtest.h>

namespace bbs::catform {
namespace {

/// The DIR line a listing line gives under the type, or "<none>".
Text converted(const Text& line, int listingType) {
  // Old text in the buffer makes a conversion that fails to clear it show up in the cases.
  Text dirLine = "left over from an earlier line";
  const auto kind = convertLine(line, listingType, dirLine);
  // No case expects "<dirty>", so a line of kind None that leaves text behind fails.
  if (kind == DirLineKind::None) return dirLine.empty() ? "<none>" : "<dirty>";
  return dirLine;
}

/// n blanks.
Text blanks(std::size_t n) { return Text(n, ' '); }

const Text marker(kExtendedMarker);

// The edge is column 13. ABCDEFGH.ZIP has 12 characters, so its blank still lies in the searched
// columns and is returned with the name, while a 13-character name comes back without one.
TEST(NameWord, Cases) {
  struct Case {
    const char* name;
    Text line;
    Text expected;
  } cases[] = {
      {"empty line", "", ""},
      {"name and blank", "FOO.ZIP  1234", "FOO.ZIP "},
      {"12-character name, blank in column 13", "ABCDEFGH.ZIP x", "ABCDEFGH.ZIP "},
      {"13 characters, no blank", "ABCDEFGHI.ZIP", "ABCDEFGHI.ZIP"},
      {"first blank in column 14", "ABCDEFGHIJ.ZIP x", "ABCDEFGHIJ.ZI"},
      {"short line without blank", "FOO", "FOO"},
      {"leading blank", "  indented", " "},
      {"tab is not a blank", "\tFOO.ZIP x", "\tFOO.ZIP "},
      {"only the first blank", "A B C", "A "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Text(nameWord(c.line)), c.expected);
  }
}

TEST(DescriptionColumn, ThreeTypes) {
  EXPECT_EQ(descriptionColumn(1), 34);
  EXPECT_EQ(descriptionColumn(2), 20);
  EXPECT_EQ(descriptionColumn(3), 15);
}

// The 31 blanks must stand directly before the bar: 40 blanks pass because the last 31 count, but
// a tab among them breaks the run. In the case with two bars, the second stands at offset 32 and
// its blanks fill offsets 1 to 31.
TEST(IsExtendedLine, Cases) {
  struct Case {
    const char* name;
    Text line;
    bool expected;
  } cases[] = {
      {"marker alone", marker, true},
      {"marker and text", marker + "More text", true},
      {"marker after text", "FOO.ZIP" + marker + "x", true},
      {"more than 31 blanks before the bar", blanks(40) + "| word", true},
      {"30 blanks before the bar", blanks(30) + "| word", false},
      {"no blank after the bar", blanks(31) + "|word", false},
      {"bar last on the line", blanks(31) + "|", false},
      {"indented without bar", blanks(33) + "2all v1.00", false},
      {"bar after a tab among the blanks", blanks(20) + "\t" + blanks(10) + "| x", false},
      {"second bar completes the marker", "|" + blanks(31) + "| x", true},
      {"empty line", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isExtendedLine(c.line), c.expected);
  }
}

// An indented line has a single blank as its name, and doubling it gives "  'System' ", which
// holds the kDropPattern that the final pass filters out; convertLine itself still returns such
// lines. In the case of the marker after text, 7 characters and 31 blanks put the bar at offset
// 38, so the cut at offset 33 keeps 5 blanks before it.
TEST(ConvertLine, Cases) {
  // Each field begins in the column it names.
  const Text listed = "FOO.ZIP" + blanks(7) + "C15--" + "C20-----------" + "C34 rest";
  struct Case {
    const char* name;
    Text line;
    int listingType;
    Text expected;
  } cases[] = {
      {"empty line", "", 1, "<none>"},
      {"empty line, type 3", "", 3, "<none>"},
      {"type 1 from column 34", listed, 1, "FOO.ZIP FOO.ZIP 'System' C34 rest"},
      {"type 2 from column 20", listed, 2, "FOO.ZIP FOO.ZIP 'System' C20-----------C34 rest"},
      {"type 3 from column 15", listed, 3, "FOO.ZIP FOO.ZIP 'System' C15--C20-----------C34 rest"},
      {"13 characters, no blank, type 1", "ABCDEFGHI.ZIP", 1,
       "ABCDEFGHI.ZIPABCDEFGHI.ZIP'System' "},
      {"13 characters, no blank, type 3", "ABCDEFGHI.ZIP", 3,
       "ABCDEFGHI.ZIPABCDEFGHI.ZIP'System' "},
      {"first blank in column 14", "ABCDEFGHIJKLM tail", 3,
       "ABCDEFGHIJKLMABCDEFGHIJKLM'System' tail"},
      {"12-character name and its blank", "ABCDEFGH.ZIP  description", 3,
       "ABCDEFGH.ZIP ABCDEFGH.ZIP 'System' description"},
      {"shorter than the description column", "FOO.ZIP 1", 1, "FOO.ZIP FOO.ZIP 'System' "},
      {"exactly reaching the description column", "FOO.ZIP abcdefX", 3,
       "FOO.ZIP FOO.ZIP 'System' X"},
      {"leading blanks kept in the description", "A" + blanks(20) + "x", 3,
       "A A 'System' " + blanks(7) + "x"},
      {"marker alone", marker, 2, "!>"},
      {"marker and text", marker + "More on it", 1, "!>More on it"},
      {"marker after text: column 34 inside the marker", "FOO.ZIP" + marker + "more", 1,
       "!>" + blanks(5) + "| more"},
      {"40 blanks, bar, blank, word", blanks(40) + "| word", 3, "!>" + blanks(7) + "| word"},
      {"fewer than 31 blanks before the bar", blanks(4) + "| text", 1, "  'System' "},
      {"fewer than 31 blanks, type 3 description", blanks(12) + "| text", 3, "  'System' text"},
      {"indented line without marker", blanks(33) + "2all v1.00", 1, "  'System' 2all v1.00"},
      {"tab first", "\tFOO.ZIP" + blanks(6) + "text", 3, "\tFOO.ZIP \tFOO.ZIP 'System' text"},
      {"drop pattern in a description", "FOO.ZIP" + blanks(26) + "  'System' x", 1,
       "FOO.ZIP FOO.ZIP 'System'   'System' x"},
      {"code page 437 bytes unchanged", "\xB0\xB1\xB2\xDB Enhanced \xDB\xB2", 3,
       "\xB0\xB1\xB2\xDB \xB0\xB1\xB2\xDB 'System' \xDB\xB2"},
      {"control characters kept", "A\x01\x7F B", 3, "A\x01\x7F A\x01\x7F 'System' "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(converted(c.line, c.listingType), c.expected);
  }
}

TEST(ConvertLine, KindsAndLongLines) {
  Text dirLine;
  // Just the kinds are compared here; the table above covers the texts.
  EXPECT_EQ(convertLine(marker, 1, dirLine), DirLineKind::Extended);
  EXPECT_EQ(convertLine("FOO.ZIP x", 1, dirLine), DirLineKind::Entry);
  EXPECT_EQ(convertLine("", 1, dirLine), DirLineKind::None);

  // A 300-character line is converted whole, never cut at 255.
  const Text longLine = "LONG.ZIP " + Text(291, 'd');
  ASSERT_EQ(longLine.size(), 300u);
  // Type 3 cuts at offset 14, so 300 - 14 = 286 characters of description remain.
  EXPECT_EQ(converted(longLine, 3), "LONG.ZIP LONG.ZIP 'System' " + Text(286, 'd'));
  // The longest line a channel delivers still converts whole, although
  // the DIR line is longer than a text may be.
  const Text longest = "BIG.ZIP " + Text(32758, 'e');
  ASSERT_EQ(longest.size(), 32766u);
  // The name with its blank counts 8 and stands twice, kSystemTag counts 9, and the description is
  // the line without its first 14 characters: 32777 in all.
  EXPECT_EQ(converted(longest, 3).size(), 8u + 8u + 9u + (32766u - 14u));
}

}  // namespace
}  // namespace bbs::catform
