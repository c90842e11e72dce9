#include "namefit/unique_names.h"

#include <map>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/claimed_names.h"

namespace bbs::namefit {
namespace {

using testing::ClaimedNames;
using testing::ProducedName;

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
  ClaimedNames names(isoFold());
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
  // clang-format off
  expectClaims("two names fold to one",
               {{"A~B.TXT", "A_B.TXT", kFolded},
                {"A!B.TXT", "A_0.TXT", kUnique},
                {"A@B.TXT", "A_1.TXT", kUnique}});
  expectClaims("names that differ only in case collide",
               {{"h~i.zip", "h_i.zip", kFolded}, {"H!I.ZIP", "H_0.ZIP", kUnique}});
  expectClaims("the same old name keeps its name",
               {{"A~B.TXT", "A_B.TXT", kFolded}, {"A~B.TXT", "A_B.TXT", kRepeated}});
  expectClaims("the same old name in other letters is another file, made unique",
               {{"a~b.txt", "a_b.txt", kFolded},
                {"A~B.TXT", "A_0.TXT", kUnique},
                {"a~b.txt", "a_b.txt", kRepeated},
                {"A~B.TXT", "A_0.TXT", kRepeated},
                {"A~b.Txt", "A_1.Txt", kUnique}});
  expectClaims("so is a name the fold leaves as it is",
               {{"README.TXT", "README.TXT", kFolded}, {"readme.txt", "readm0.txt", kUnique}});
  expectClaims("a name made unique is kept when listed again",
               {{"A~B.TXT", "A_B.TXT", kFolded},
                {"A!B.TXT", "A_0.TXT", kUnique},
                {"A!B.TXT", "A_0.TXT", kRepeated}});
  expectClaims("an unchanged name collides with an earlier fold",
               {{"C~D.TXT", "C_D.TXT", kFolded}, {"C_D.TXT", "C_0.TXT", kUnique}});
  expectClaims("a full name part loses its last character",
               {{"ABCDEFG~.TXT", "ABCDEFG_.TXT", kFolded},
                {"ABCDEFG!.TXT", "ABCDEFG0.TXT", kUnique}});
  expectClaims("a name without a dot",
               {{"READ~ME", "READ_ME", kFolded}, {"READ!ME", "READ_M0", kUnique}});
  expectClaims("the extension is what follows the last dot",
               {{"A.B~C.T", "A.B_C.T", kFolded}, {"A.B!C.T", "A.B_0.T", kUnique}});
  expectClaims("a later fold meets a name made unique",
               {{"A~B.TXT", "A_B.TXT", kFolded},
                {"A!B.TXT", "A_0.TXT", kUnique},
                {"A~0.TXT", "A_1.TXT", kUnique},
                {"A_1.TXT", "A_2.TXT", kUnique}});
  expectClaims("nothing before the dot leaves no room for a number: the old name stays",
               {{".~X", "._X", kFolded}, {".!X", ".!X", kNone}, {".!X", ".!X", kNone}});
  expectClaims("an empty name is no name", {{"", "", kFolded}, {"", "", kFolded}});
  // clang-format on
}

TEST(UniqueNames, NamesClaimedLaterAreClaimedAsAtOnce) {
  // Waiting names are their own folds, claimed before any other claim; one
  // that meets a name given before it waited is claimed at once.
  ClaimedNames names(isoFold());
  names.claimLater("A_B.TXT");
  names.claimLater("A_B.TXT");  // the same file again
  names.claimLater("C_D.TXT");
  EXPECT_EQ(names.size(), 0u);
  EXPECT_EQ(names.claim("A~B.TXT").name, "A_0.TXT");
  EXPECT_EQ(names.size(), 3u);
  EXPECT_EQ(static_cast<int>(names.claim("C_D.TXT").outcome), static_cast<int>(kRepeated));
  EXPECT_EQ(names.laterMadeUnique(), 0u);
  names.claimLater("A_0.TXT");  // taken by A~B.TXT: made unique now
  names.claimLater("E_F.TXT");
  names.claimLater("c_d.txt");  // another file: C_D.TXT in other letters
  names.reserve(100000);
  EXPECT_EQ(names.size(), 6u);
  EXPECT_EQ(names.laterMadeUnique(), 2u);
  EXPECT_EQ(names.laterWithoutName(), 0u);
  EXPECT_EQ(names.claim("A_0.TXT").name, "A_1.TXT");
  EXPECT_EQ(static_cast<int>(names.claim("E_F.TXT").outcome), static_cast<int>(kRepeated));
  EXPECT_EQ(names.claim("c_d.txt").name, "c_0.txt");
  EXPECT_EQ(names.claim("E~F.TXT").name, "E_0.TXT");
}

TEST(UniqueNames, NumbersGrowIntoTheNamePartUntilNoneIsFree) {
  ClaimedNames names(isoFold());
  const Text replaced = "~`!@#$%^&*()+=-\\/'{}[]?";
  EXPECT_EQ(names.claim("A_B.TXT").name, "A_B.TXT");
  for (int number = 0; number <= 9; ++number) {
    EXPECT_EQ(names.claim(Text("A") + replaced[number] + "B.TXT").name,
              "A_" + std::to_string(number) + ".TXT");
  }
  EXPECT_EQ(names.claim(Text("A") + replaced[10] + "B.TXT").name, "A10.TXT");

  // A one-character name part has room for 0 to 9 only: eleven names in all,
  // and the twelfth keeps its own.
  EXPECT_EQ(names.claim("_.T").outcome, kFolded);
  for (int number = 0; number <= 9; ++number) {
    EXPECT_EQ(names.claim(Text(1, replaced[number]) + ".T").name, std::to_string(number) + ".T");
  }
  const ProducedName none = names.claim(Text(1, replaced[10]) + ".T");
  EXPECT_EQ(none.name, Text(1, replaced[10]) + ".T");
  EXPECT_EQ(static_cast<int>(none.outcome), static_cast<int>(kNone));
  EXPECT_EQ(names.size(), 23u);
}

TEST(UniqueNames, NumbersPassOverDeviceNames) {
  struct Case {
    const char* name;
    std::vector<Text> oldNames;
    std::vector<Text> produced;
  } cases[] = {
      {"COM1 to COM9 with an extension",
       {"COM~.ZIP", "COM!.ZIP", "COM@.ZIP"},
       {"COM_.ZIP", "COM0.ZIP", "CO10.ZIP"}},
      {"LPT1 to LPT9 without one", {"LPT!", "LPT_", "LPT~"}, {"LPT_", "LPT0", "LP10"}},
      {"lower case is a device all the same", {"com~.z", "Com!.z"}, {"com_.z", "Com0.z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClaimedNames names(isoFold());
    std::vector<Text> produced;
    for (const Text& oldName : c.oldNames) produced.push_back(names.claim(oldName).name);
    EXPECT_EQ(produced, c.produced);
  }

  // Every name of the COM_ form: the fold, COM0, then past the nine devices.
  ClaimedNames names(isoFold());
  const Text replaced = "~`!@#$%^&*()+=-\\/'{}[]?";
  std::vector<Text> produced;
  for (const char folded : replaced) produced.push_back(names.claim(Text("COM") + folded).name);
  std::vector<Text> expected = {"COM_", "COM0"};
  for (int number = 10; number <= 30; ++number) expected.push_back("CO" + std::to_string(number));
  EXPECT_EQ(produced, expected);
}

TEST(UniqueNames, RefusesNamesLongerThanTheNameField) {
  ClaimedNames names(isoFold());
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
    const Text folded = applyFold(isoFold(), oldName);
    // The fold itself, then every number in as few digits as it takes.
    for (int number = -1; number <= UniqueNames::kLargestNumber; ++number) {
      const Text name = number < 0 ? folded : numberedName(folded, number);
      if (name.empty()) break;
      const Text key = upper(name);
      if (number >= 0 && isDevice(key)) continue;
      const auto found = owners_.find(key);
      if (found == owners_.end()) {
        owners_[key] = oldName;
        return {name, number < 0 ? kFolded : kUnique};
      }
      if (found->second == oldName) return {name, kRepeated};
    }
    return {oldName, kNone};
  }

 private:
  static bool isDevice(const Text& key) {
    const Text base = key.substr(0, key.find('.'));
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
  }
  static Text upper(Text text) {
    for (char& c : text) c = (c >= 'a' && c <= 'z') ? c - 32 : c;
    return text;
  }
  std::map<Text, Text> owners_;
};

TEST(UniqueNames, AgreesWithMapsOfStringsOverManyCollisions) {
  // Few characters, so that names collide often; the second set also runs
  // into device names and forms whose numbers run out.
  // The second set holds names that differ only in the case of their
  // letters (COM1 and com1), which the waiting names cannot claim out of
  // order: the run claims them again in the order they are listed.
  struct Case {
    const char* name;
    std::vector<Text> prefixes;
    Text alphabet;
    bool claimedAgainInOrder;
  } cases[] = {
      {"short names of few characters", {""}, "aB~!_.1", false},
      {"names around COM and LPT", {"COM", "LPT", "CO", "com", ""}, "~!_1M.", true},
  };
  for (const auto& [c, reserved] : {std::pair{cases[0], false}, std::pair{cases[0], true},
                                    std::pair{cases[1], false}, std::pair{cases[1], true}}) {
    SCOPED_TRACE(Text(c.name) + (reserved ? ", room made between the passes" : ""));
    std::mt19937 random(1994);
    std::vector<Text> listed;
    for (int i = 0; i < 60000; ++i) {
      Text oldName = c.prefixes[random() % c.prefixes.size()];
      const int length = 1 + static_cast<int>(random() % 4);
      for (int j = 0; j < length; ++j) oldName += c.alphabet[random() % c.alphabet.size()];
      listed.push_back(oldName);
    }
    ClaimedNames names(isoFold());
    ReferenceNames reference;
    std::map<Text, Text> ownerOf;  // each name given, upper-cased: its old name
    const auto claimBoth = [&](const Text& oldName) {
      const ProducedName got = names.claim(oldName);
      const ProducedName expected = reference.claim(oldName);
      EXPECT_EQ(got.name, expected.name) << oldName;
      EXPECT_EQ(static_cast<int>(got.outcome), static_cast<int>(expected.outcome)) << oldName;
      const auto [place, added] = ownerOf.emplace(upperCaseLetters(got.name), oldName);
      EXPECT_EQ(place->second, oldName)
          << got.name << " given to two files, " << place->second << " and " << oldName;
      return got.name == expected.name && place->second == oldName;
    };
    // As a run does: the names the fold leaves as they are first (with room
    // made, claimed later, in waiting lists, and once more in listing order
    // when the waiting names could not all be claimed), then every name in
    // listing order.
    const auto claimUnfoldedLater = [&] {
      for (const Text& oldName : listed) {
        if (applyFold(isoFold(), oldName) == oldName) names.claimLater(oldName);
      }
    };
    for (const Text& oldName : listed) {
      if (applyFold(isoFold(), oldName) != oldName) continue;
      if (reserved) {
        reference.claim(oldName);
      } else {
        ASSERT_TRUE(claimBoth(oldName));
      }
    }
    if (reserved) {
      claimUnfoldedLater();
      names.reserve(listed.size());
      EXPECT_EQ(names.claimedOutOfOrder(), c.claimedAgainInOrder);
      if (names.claimedOutOfOrder()) {
        names.restartInListingOrder();
        names.reserve(listed.size());
        claimUnfoldedLater();
        names.reserve(listed.size());
        EXPECT_FALSE(names.claimedOutOfOrder());
      }
    }
    for (const Text& oldName : listed) ASSERT_TRUE(claimBoth(oldName));
  }
}

TEST(UniqueNames, AgreesWithMapsOfStringsWhereNumbersCrowdOneForm) {
  // Names of one form and many digits, each now and then listed again: the
  // numbers of each form fill up, and the table must still choose the first
  // free one and give a name listed again the name it had.
  std::mt19937 random(4095);
  ClaimedNames names(isoFold());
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
  // Grown name by name, or with room made for every name first; names that
  // all fold apart, or, with room made as a run makes it, a third of them
  // folding onto another name, so that they are made unique in forms that
  // crowd.
  const auto nameOf = [](bool collide, std::size_t i) {
    if (collide && i % 3 == 0) return "F~" + std::to_string(i - 1);  // F_(i-1) is listed
    return "F_" + std::to_string(i);
  };
  for (const bool collide : {false, true}) {
    for (const bool reserved : {false, true}) {
      if (collide && !reserved) continue;
      SCOPED_TRACE(Text(collide ? "a third made unique" : "no collision") +
                   (reserved ? ", room made first" : ", grown name by name"));
      ClaimedNames names(isoFold());
      // The tables of small tables, and room for the forms and numbers that
      // crowding adds (here about 12 bytes for each name made unique).
      const std::size_t fixed = 1024 * 1024;
      if (reserved) names.reserve(150000);
      for (std::size_t i = 1; i <= 150000; ++i) {
        names.claim(nameOf(collide, i));
        if (i % 997 == 0 || i == 150000) {
          const std::size_t bound = 24 * (reserved ? 150000 : names.size()) + fixed;
          ASSERT_LE(names.memoryBytes(), bound) << i << " names";
        }
      }
      if (!collide) {
        EXPECT_EQ(names.size(), 150000u);
      }
      if (reserved && !collide) {
        EXPECT_LE(names.memoryBytes(), 22 * 150000 + 256 * 1024);
      }
    }
  }
}

TEST(UniqueNames, NamesClaimedLaterCostAsMuchInAnyCase) {
  // As the first pass claims them: every name that the fold leaves as it
  // is claimed later, then room made for them all.  Names in lower case
  // wait as upper-case ones do and end in a table of the same size.
  struct Case {
    const char* name;
    const char* prefix;
  } cases[] = {{"upper case", "F_"}, {"lower case", "f_"}, {"mixed case", "Fa"}};
  std::size_t upperCaseBytes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClaimedNames names(isoFold());
    for (std::size_t i = 1; i <= 150000; ++i) names.claimLater(c.prefix + std::to_string(i));
    EXPECT_EQ(names.size(), 0u) << "every name waits";
    names.reserve(150000);
    EXPECT_FALSE(names.claimedOutOfOrder());
    EXPECT_EQ(names.size(), 150000u);
    EXPECT_LE(names.memoryBytes(), 22 * 150000 + 256 * 1024);
    if (upperCaseBytes == 0) upperCaseBytes = names.memoryBytes();
    EXPECT_LE(names.memoryBytes(), upperCaseBytes + upperCaseBytes / 50);
    EXPECT_EQ(names.claim(Text(c.prefix) + "77").outcome, NameOutcome::Repeated);
  }
}

TEST(UniqueNames, AClaimCostsAFewLookUpsHoweverCrowdedItsForm) {
  // 6,000 old names that all fold to A_______.TXT: the first gets the fold,
  // the next 4,096 every number of its forms in turn, the rest none.  Then
  // every one claimed again.  Trying each number from the first would look
  // up some eight million names; remembering where each form's free numbers
  // begin, and each numbered old name's number, about two a claim.
  const Text replaced = "~`!@#$%^&*()+=-\\/'{}[]?";
  std::vector<Text> listed;
  for (int i = 0; i < 6000; ++i) {
    Text oldName = "A";
    for (int place = 0, rest = i; place < 7; ++place, rest /= 23) {
      oldName += replaced[rest % 23];
    }
    listed.push_back(oldName + ".TXT");
  }
  ClaimedNames names(isoFold());
  std::map<NameOutcome, int> outcomes;
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass == 1 ? "first claims" : "claimed again");
    outcomes.clear();
    const std::size_t triedBefore = names.namesTried();
    for (const Text& oldName : listed) ++outcomes[names.claim(oldName).outcome];
    EXPECT_LE(names.namesTried() - triedBefore, 2 * listed.size() + 100);
    if (pass == 1) {
      EXPECT_EQ(outcomes[kFolded], 1);
      EXPECT_EQ(outcomes[kUnique], UniqueNames::kLargestNumber + 1);
    } else {
      EXPECT_EQ(outcomes[kRepeated], UniqueNames::kLargestNumber + 2);
    }
    EXPECT_EQ(outcomes[kNone], 6000 - UniqueNames::kLargestNumber - 2);
  }
  // A neighbouring form meets the crowd's numbers: A___4090 to A___4095
  // are taken.  And a fold onto a numbered name finds every form full.
  EXPECT_EQ(names.claim("A___4095.TXT").name, "A___4096.TXT");
  EXPECT_EQ(static_cast<int>(names.claim("A_____~5.TXT").outcome), static_cast<int>(kNone));
}

}  // namespace
}  // namespace bbs::namefit
