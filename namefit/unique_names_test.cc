#include "namefit/unique_names.h"

#include <map>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace bbs::namefit {
namespace {

// The fold of the name converter: 23 punctuation characters become "_".
CharacterFold isoFold() {
  CharacterFold fold{};
  for (int c = 0; c < 256; ++c) fold[c] = static_cast<unsigned char>(c);
  for (unsigned char c : Text("~`!@#$%^&*()+=-\\/'{}[]?")) fold[c] = '_';
  return fold;
}

struct Claim {
  Text oldName;
  Text produced;
  NameOutcome outcome;
};

void expectClaims(const char* name, const std::vector<Claim>& claims) {
  SCOPED_TRACE(name);
  UniqueNames names(isoFold());
  for (const auto& claim : claims) {
    SCOPED_TRACE(claim.oldName);
    const ProducedName got = names.claim(claim.oldName);
    EXPECT_EQ(got.name, claim.produced);
    EXPECT_EQ(static_cast<int>(got.outcome), static_cast<int>(claim.outcome));
  }
}

constexpr auto kFolded = NameOutcome::Folded;
constexpr auto kRepeated = NameOutcome::Repeated;
constexpr auto kUnique = NameOutcome::MadeUnique;
constexpr auto kNone = NameOutcome::NoNameFree;

TEST(UniqueNames, ClaimsInListingOrder) {
  expectClaims("two names fold to one", {{"A~B.TXT", "A_B.TXT", kFolded},
                                         {"A!B.TXT", "A_1.TXT", kUnique},
                                         {"A@B.TXT", "A_2.TXT", kUnique}});
  expectClaims("names that differ only in case collide",
               {{"h~i.zip", "h_i.zip", kFolded}, {"H!I.ZIP", "H_1.ZIP", kUnique}});
  expectClaims("the same old name keeps its name",
               {{"A~B.TXT", "A_B.TXT", kFolded}, {"A~B.TXT", "A_B.TXT", kRepeated}});
  expectClaims("the same old name in another case is the same file",
               {{"a~b.txt", "a_b.txt", kFolded}, {"A~B.TXT", "A_B.TXT", kRepeated}});
  expectClaims("a name made unique is kept when listed again",
               {{"A~B.TXT", "A_B.TXT", kFolded},
                {"A!B.TXT", "A_1.TXT", kUnique},
                {"A!B.TXT", "A_1.TXT", kRepeated}});
  expectClaims("an unchanged name collides with an earlier fold",
               {{"C~D.TXT", "C_D.TXT", kFolded}, {"C_D.TXT", "C_1.TXT", kUnique}});
  expectClaims("a full name part loses its last character",
               {{"ABCDEFG~.TXT", "ABCDEFG_.TXT", kFolded},
                {"ABCDEFG!.TXT", "ABCDEFG1.TXT", kUnique}});
  expectClaims("a name without a dot", {{"READ~ME", "READ_ME", kFolded},
                                        {"READ!ME", "READ_M1", kUnique}});
  expectClaims("the extension is what follows the last dot",
               {{"A.B~C.T", "A.B_C.T", kFolded}, {"A.B!C.T", "A.B_1.T", kUnique}});
  expectClaims("a later fold meets a name made unique",
               {{"A~B.TXT", "A_B.TXT", kFolded},
                {"A!B.TXT", "A_1.TXT", kUnique},
                {"A~1.TXT", "A_2.TXT", kUnique},
                {"A_2.TXT", "A_3.TXT", kUnique}});
  expectClaims("nothing before the dot leaves no room for a number",
               {{".~X", "._X", kFolded}, {".!X", "._X", kNone}, {".!X", "._X", kNone}});
  expectClaims("an empty name is no name", {{"", "", kFolded}, {"", "", kFolded}});
}

TEST(UniqueNames, NumbersGrowIntoTheNamePartUntilNoneIsFree) {
  UniqueNames names(isoFold());
  const Text replaced = "~`!@#$%^&*()+=-\\/'{}[]?";
  EXPECT_EQ(names.claim("A_B.TXT").name, "A_B.TXT");
  for (int number = 1; number <= 9; ++number) {
    EXPECT_EQ(names.claim(Text("A") + replaced[number] + "B.TXT").name,
              "A_" + std::to_string(number) + ".TXT");
  }
  EXPECT_EQ(names.claim("A~B.TXT").name, "A10.TXT");

  // A one-character name part has room for 1 to 9 only.
  EXPECT_EQ(names.claim("_.T").outcome, kFolded);
  for (int number = 1; number <= 9; ++number) {
    EXPECT_EQ(names.claim(Text(1, replaced[number]) + ".T").name,
              std::to_string(number) + ".T");
  }
  const ProducedName none = names.claim("~.T");
  EXPECT_EQ(none.name, "_.T");
  EXPECT_EQ(static_cast<int>(none.outcome), static_cast<int>(kNone));
  EXPECT_EQ(names.size(), 21u);
}

TEST(UniqueNames, RefusesNamesLongerThanTheNameField) {
  UniqueNames names(isoFold());
  EXPECT_EQ(names.claim("ABCDEFGHIJ~.ZI").name, "ABCDEFGHIJ_.ZI");
  try {
    names.claim("ABCDEFGHIJ~.ZIP");
    ADD_FAILURE() << "a 15-character name was accepted";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, FailureCode::IllegalFunctionCall);
  }
}

// The same rules over ordinary maps of strings, to check the compact table
// against through many growths.
class ReferenceNames {
 public:
  ProducedName claim(const Text& oldName) {
    const Text oldUpper = upper(oldName);
    const Text folded = applyFold(isoFold(), oldName);
    for (int number = 0; number <= UniqueNames::kLargestNumber; ++number) {
      const Text key = upper(number == 0 ? folded : numberedName(folded, number));
      if (key.empty()) break;
      const auto found = owners_.find(key);
      if (found == owners_.end()) {
        owners_[key] = oldUpper;
        return {number == 0 ? folded : numberedName(folded, number),
                number == 0 ? kFolded : kUnique};
      }
      if (found->second == oldUpper) {
        return {number == 0 ? folded : numberedName(folded, number), kRepeated};
      }
    }
    return {folded, kNone};
  }

 private:
  static Text upper(Text text) {
    for (char& c : text) c = (c >= 'a' && c <= 'z') ? c - 32 : c;
    return text;
  }
  std::map<Text, Text> owners_;
};

TEST(UniqueNames, AgreesWithMapsOfStringsOverManyCollisions) {
  std::mt19937 random(1994);
  const Text alphabet = "aB~!_.1";  // few letters: names collide often
  UniqueNames names(isoFold());
  ReferenceNames reference;
  std::set<Text> given;
  for (int i = 0; i < 60000; ++i) {
    Text oldName;
    const int length = 1 + static_cast<int>(random() % 8);
    for (int j = 0; j < length; ++j) oldName += alphabet[random() % alphabet.size()];
    const ProducedName got = names.claim(oldName);
    const ProducedName expected = reference.claim(oldName);
    ASSERT_EQ(got.name, expected.name) << "claim " << i << " of " << oldName;
    ASSERT_EQ(static_cast<int>(got.outcome), static_cast<int>(expected.outcome))
        << "claim " << i << " of " << oldName;
  }
}

TEST(UniqueNames, AgreesWithMapsOfStringsWhereNumbersCrowdOneForm) {
  // Names of one form and many digits, each now and then listed again: the
  // numbers of each form fill up, and the table must still choose the first
  // free one and give a name listed again the name it had.
  std::mt19937 random(4095);
  UniqueNames names(isoFold());
  ReferenceNames reference;
  std::vector<Text> claimed;
  for (int i = 0; i < 20000; ++i) {
    Text oldName;
    if (!claimed.empty() && random() % 10 == 0) {
      oldName = claimed[random() % claimed.size()];
    } else {
      oldName = Text("IMG") + "~!_"[random() % 3] + std::to_string(random() % 1500) + ".JPG";
      claimed.push_back(oldName);
    }
    const ProducedName got = names.claim(oldName);
    const ProducedName expected = reference.claim(oldName);
    ASSERT_EQ(got.name, expected.name) << "claim " << i << " of " << oldName;
    ASSERT_EQ(static_cast<int>(got.outcome), static_cast<int>(expected.outcome))
        << "claim " << i << " of " << oldName;
  }
}

TEST(UniqueNames, CostsAtMost24BytesPerName) {
  UniqueNames names(isoFold());
  const std::size_t fixed = 6 * 1024 * 1024;  // shards, filter and form hints
  for (std::size_t i = 1; i <= 150000; ++i) {
    Text oldName = "F" + std::to_string(i);  // distinct, up to 7 characters
    oldName.insert(1, "~");
    names.claim(oldName);
    if (i % 997 == 0 || i == 150000) {
      ASSERT_LE(names.memoryBytes(), 24 * names.size() + fixed) << i << " names";
    }
  }
  EXPECT_EQ(names.size(), 150000u);
}

}  // namespace
}  // namespace bbs::namefit
