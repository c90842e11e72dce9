/*
 * Checks by example which names may enter the rename batch and how they are written there. Tables
 * and loops of names go through batchNameFault. Its result is then handed to nameFaultReason
 * together with the same name, since the fault alone does not carry the offending character. The
 * cases share no state, so their order does not matter.
 */
#include "namefit/dos_names.h"

#include <gtest/gtest.h>

namespace bbs::namefit {
namespace {

// Some rows fix the order or the edge of a rule. "ABCDEFGHIJ+" has ten characters before its "+",
// yet BadCharacter is expected, so a bad character must be reported ahead of the length.
// "A%JB%.TXT" passes because loop variables of the Windows interpreter are case-sensitive and the
// loop uses a lower-case "j".
TEST(DosNames, FaultOfEachKindOfName) {
  struct Case {
    // Label printed with a failure; the file name under test is `text`.
    const char* name;
    Text text;
    NameFault expected;
  } cases[] = {
      {"plain 8.3", "README.TXT", NameFault::None},
      {"no extension", "READ_ME", NameFault::None},
      {"one character", "A", NameFault::None},
      {"lower case", "my_1_.zip", NameFault::None},
      {"every DOS punctuation but & and ^", "!#$%'()-.@_`", NameFault::None},
      {"braces and tilde", "{}~", NameFault::None},
      {"byte above 127", "CAF\x82.TXT", NameFault::None},
      {"digits", "12345678.901", NameFault::None},
      {"nine before the dot", "ABCDEFGHI.TXT", NameFault::NameTooLong},
      {"nine without a dot", "ABCDEFGHI", NameFault::NameTooLong},
      {"four after the dot", "A.HTML", NameFault::ExtensionTooLong},
      {"nothing before the dot", ".TXT", NameFault::Empty},
      {"empty", "", NameFault::Empty},
      {"ends in a dot", "ABC.", NameFault::EmptyExtension},
      {"two dots", "A.B.C", NameFault::SecondDot},
      {"ampersand", "A&B.TXT", NameFault::CommandOperator},
      {"caret", "A^B.TXT", NameFault::CommandOperator},
      {"the Windows rename loop's variable", "A%jB.TXT", NameFault::LoopVariable},
      {"a variable's modifiers", "A%~NX.TXT", NameFault::LoopVariable},
      {"percent before another letter", "A%JB%.TXT", NameFault::None},
      {"device", "CON", NameFault::DeviceName},
      {"device with extension", "nul.txt", NameFault::DeviceName},
      {"numbered device", "COM4.ZIP", NameFault::DeviceName},
      {"printer port", "lpt1", NameFault::DeviceName},
      {"clock", "CLOCK$", NameFault::DeviceName},
      {"console input", "CONIN$.X", NameFault::DeviceName},
      {"not a device: longer", "CONS.TXT", NameFault::None},
      {"not a device: port 0", "COM0", NameFault::None},
      {"not a device: in extension", "A.CON", NameFault::None},
      {"bad character wins over length", "ABCDEFGHIJ+", NameFault::BadCharacter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(batchNameFault(c.text), c.expected);
  }
}

TEST(DosNames, EveryCharacterOutsideTheDosSetIsRefused) {
  // The zero byte cannot be listed here, as a Text built from a plain literal ends at it; it has
  // its own check below.
  const Text refused = "<>|\"*?:+,;=[]/\\ \t";
  for (char c : refused) {
    SCOPED_TRACE(Text("character ") + c);
    // Without the inserted character this would be the acceptable "AB.TXT", so only that character
    // can cause the refusal.
    EXPECT_EQ(batchNameFault(Text("A") + c + "B.TXT"), NameFault::BadCharacter);
  }
  for (int c = 1; c < 32; ++c) {
    SCOPED_TRACE("control code " + std::to_string(c));
    EXPECT_EQ(batchNameFault(Text("A") + static_cast<char>(c) + "B"), NameFault::BadCharacter);
  }
  // The explicit length keeps the zero byte and the "B"; without it the Text would be just "A", an
  // acceptable name.
  EXPECT_EQ(batchNameFault(Text("A\0B", 3)), NameFault::BadCharacter);
  // Code 127 is the edge case: names may hold bytes from 128 up, but not this one.
  EXPECT_EQ(batchNameFault("A\x7f"), NameFault::BadCharacter);
}

// batchNameFault refuses the first two names as CommandOperator, so the two functions must not be
// merged into one test.
TEST(DosNames, OperatorsAreDosNamesButNotBatchNames) {
  EXPECT_TRUE(isDosShortName("A&B.TXT"));
  EXPECT_TRUE(isDosShortName("A^B"));
  EXPECT_FALSE(isDosShortName("AUX.BAT"));
  EXPECT_FALSE(isDosShortName("A+B"));
}

TEST(DosNames, ReasonsNameTheOffendingCharacter) {
  EXPECT_EQ(nameFaultReason(batchNameFault("A+B.TXT"), "A+B.TXT"),
            "holds \"+\", which no DOS name may hold");
  // A tab would be invisible in the sentence, so the reason gives its code instead of quoting it.
  EXPECT_EQ(nameFaultReason(batchNameFault("A\tB"), "A\tB"),
            "holds character 9, which no DOS name may hold");
  EXPECT_EQ(nameFaultReason(batchNameFault("A&B"), "A&B"),
            "holds \"&\", an operator of the Windows command interpreter");
  EXPECT_EQ(nameFaultReason(batchNameFault("PRN.TXT"), "PRN.TXT"), "is a device name");
  EXPECT_EQ(nameFaultReason(NameFault::None, "A"), "");
}

TEST(DosNames, BatchFormDoublesPercent) {
  EXPECT_EQ(batchForm("A%B.TXT"), "A%%B.TXT");
  // Each sign is doubled on its own: a pair already in the name is two real characters, not an
  // escape, and becomes four.
  EXPECT_EQ(batchForm("%%"), "%%%%");
  EXPECT_EQ(batchForm("PLAIN"), "PLAIN");
}

}  // namespace
}  // namespace bbs::namefit
