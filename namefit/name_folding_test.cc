/*
 * Checks the fold of a single line head, without console, channels or name table. Fixed cases go
 * through expectFold, and random lines are compared with a second, simpler statement of the
 * blank-counting rule. Further tests cover the limits that decide whether a line has a name field
 * and how much of it is looked at. Since foldLineHead returns an optional, each test that reads
 * the fold first asserts that there is one.
 */
#include "namefit/name_folding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace bbs::namefit {
namespace {

// One line head and everything foldLineHead should return for it; `name` is only the label shown
// with a failure.
struct FoldCase {
  const char* name;
  std::string lineHead;
  std::string foldedLine;
  std::string oldName;
  std::string newName;
  long charsReplaced;
};

void expectFold(const FoldCase& c) {
  SCOPED_TRACE(c.name);
  const std::optional<FoldedHead> fold = foldLineHead(c.lineHead);
  // A failed ASSERT returns from this helper before the empty optional is dereferenced; the caller
  // still goes on to its next case.
  ASSERT_TRUE(fold.has_value());
  EXPECT_EQ(fold->foldedLine, c.foldedLine);
  EXPECT_EQ(fold->oldName, c.oldName);
  EXPECT_EQ(fold->newName, c.newName);
  EXPECT_EQ(fold->charsReplaced, c.charsReplaced);
}

// Every single blank counts, so spacing decides which word is folded. In "ABC~D.ZIP  1234 01-15-94
// Text" the double blank makes the one before the date the third: "~" and the two "-" give 3
// replacements. With one blank after the name, the date follows the second blank and stays, and
// "Te-xt" is folded instead.
TEST(FoldLineHead, TestsTheNameFieldAndTheStretchAfterTheThirdBlank) {
  const FoldCase cases[] = {
      {"name, size, text", "ABC~D.ZIP 1024 Text", "ABC_D.ZIP 1024 Text", "ABC~D.ZIP", "ABC_D.ZIP",
       1},
      {"two blanks put the date in the third stretch", "ABC~D.ZIP  1234 01-15-94 Text",
       "ABC_D.ZIP  1234 01_15_94 Text", "ABC~D.ZIP", "ABC_D.ZIP", 3},
      {"one blank puts the word after the date there", "ABC~D.ZIP 1234 01-15-94 Te-xt",
       "ABC_D.ZIP 1234 01-15-94 Te_xt", "ABC~D.ZIP", "ABC_D.ZIP", 2},
      {"catform entry line: second copy and tag untouched", "FO~O.ZIP FO~O.ZIP 'System' (new) text",
       "FO_O.ZIP FO~O.ZIP 'System' _new_ text", "FO~O.ZIP", "FO_O.ZIP", 3},
      {"nothing to replace", "README.TXT 1234", "README.TXT 1234", "README.TXT", "README.TXT", 0},
      {"lower case stays", "my(1).zip 5", "my_1_.zip 5", "my(1).zip", "my_1_.zip", 2},
      {"name without a dot", "READ-ME 5", "READ_ME 5", "READ-ME", "READ_ME", 1},
      {"short line", "A~B 7", "A_B 7", "A~B", "A_B", 1},
      {"leading blank: empty name, third blank counts from column 1", " a b c~d e~f",
       " a b c_d e~f", "", "", 1},
      {"a run of blanks counts once per blank", "A~B  C~D E~F", "A_B  C~D E_F", "A~B", "A_B", 2},
      {"14-character name, blank in column 15", "ABCDEFGH~J.ZIP 1", "ABCDEFGH_J.ZIP 1",
       "ABCDEFGH~J.ZIP", "ABCDEFGH_J.ZIP", 1},
      {"nothing after the fourth blank", "N a b c d ~!@", "N a b c d ~!@", "N", "N", 0},
      {"name field ends at the line's end blank", "A~B ", "A_B ", "A~B", "A_B", 1},
  };
  for (const FoldCase& c : cases) expectFold(c);
}

TEST(FoldLineHead, ReplacesExactlyTheTwentyThreeCharacters) {
  const std::string replaced = "~`!@#$%^&*()+=-\\/'{}[]?";
  // Holds no blank, because a blank would be the fourth of the line and end the folded stretch
  // early.
  const std::string kept = "_.,;:<>|\"09AZaz\t\x7f\x80\xdd\xff";
  const FoldCase everyCharacter = {
      "every replaced and some kept characters in the third stretch",
      "N a b " + replaced + kept + " end",
      "N a b " + std::string(replaced.size(), '_') + kept + " end",
      "N",
      "N",
      static_cast<long>(replaced.size()),
  };
  expectFold(everyCharacter);

  // The line above proves that the 23 characters are replaced; a count of exactly 23 over all byte
  // values proves that no other one is.
  int count = 0;
  for (int code = 0; code < 256; ++code) {
    if (isFoldedCharacter(static_cast<char>(code))) ++count;
  }
  EXPECT_EQ(count, 23);
}

// The reference shares isFoldedCharacter with the code under test, so this checks which stretches
// are folded, not which characters belong to the set.
TEST(FoldLineHead, MatchesTheBlankCountingRuleOnRandomLines) {
  // The rule as it reads: count the blanks one by one and fold what stands
  // while the count is 0 or exactly 3.
  auto byTheRule = [](std::string line, long& replaced) {
    int blanks = 0;
    replaced = 0;
    for (char& c : line) {
      // The count goes up on the blank itself, and the fourth blank ends the work, as nothing
      // after it may change.
      if (c == ' ' && ++blanks > 3) break;
      if ((blanks == 0 || blanks == 3) && isFoldedCharacter(c)) {
        c = '_';
        ++replaced;
      }
    }
    return line;
  };
  // A fixed seed gives the same lines on every run, so a failure can be repeated.
  std::mt19937 random(11);
  // Two blanks in the alphabet double their share, so that more lines reach the third and fourth
  // blank.
  const std::string alphabet = "  AbZ09.~`!@#$%^&*()+=-\\/'{}[]?|;:_\t\xdd";
  for (int round = 0; round < 5000; ++round) {
    std::string line(1 + random() % 60, 'x');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    // Without a blank in the first 15 columns there would be no fold to compare, so one is put in.
    // The second remainder keeps the index inside short lines: for 4 characters, 13 becomes 1.
    if (line.substr(0, kNameFieldColumns).find(' ') == std::string::npos)
      line[random() % 15 % line.size()] = ' ';
    SCOPED_TRACE(line);
    long replaced = 0;
    const std::string expected = byTheRule(line, replaced);
    const std::optional<FoldedHead> fold = foldLineHead(line);
    ASSERT_TRUE(fold.has_value());
    EXPECT_EQ(fold->foldedLine, expected);
    EXPECT_EQ(fold->charsReplaced, replaced);
    // The name pass of the run uses nameFieldOf alone while the conversion uses foldLineHead, so
    // both must see the same name.
    EXPECT_EQ(nameFieldOf(line), std::optional<std::string_view>(fold->oldName));
  }
}

TEST(NameFieldOf, TheTextBeforeABlankInTheFirstFifteenColumns) {
  struct Case {
    const char* name;
    std::string lineHead;
    // An empty field and nullopt differ: a leading blank gives a name of no characters, while a
    // missing blank gives no name field.
    std::optional<std::string_view> field;
  } cases[] = {
      {"a name and more", "A~B.ZIP  12 text", "A~B.ZIP"},
      {"a blank first: an empty name", " A.ZIP", ""},
      {"fourteen characters, the blank in column 15", "ABCDEFGHIJKLMN x", "ABCDEFGHIJKLMN"},
      {"the first blank in column 16", "ABCDEFGHIJKLMNO x", std::nullopt},
      {"no blank at all", "A.ZIP", std::nullopt},
      {"the empty line head", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nameFieldOf(c.lineHead), c.field);
  }
}

// In the last case the first blank comes only after both copies of the name and the tag, far
// beyond column 15; foldListing copies such a line whole.
TEST(FoldLineHead, HasNoNameFieldWithoutABlankInTheFirstFifteenColumns) {
  const struct {
    const char* name;
    std::string lineHead;
  } cases[] = {
      {"empty line", ""},
      {"short line without a blank", "A~B"},
      {"first blank in column 16", "ABCDEFGHIJKLMNO 1"},
      {"catform copies run together", "LONGNAME.ZIPLONGNAME.ZIP'System' x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(foldLineHead(c.lineHead).has_value());
  }
}

TEST(LineHeadOf, KeepsTheFirstTwoHundredCharacters) {
  const std::string line(250, 'x');
  EXPECT_EQ(lineHeadOf(line), std::string(200, 'x'));
  EXPECT_EQ(lineHeadOf("short"), "short");
}

}  // namespace
}  // namespace bbs::namefit
