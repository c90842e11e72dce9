// NAMEFIT run as a program in a scratch directory, its keys piped in and
// its screen written to standard output: the converted listing and the
// rename batch compared byte for byte, and the dialogue's checks and
// failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/catform_reference.h"
#include "tests/support/child_process.h"
#include "tests/support/lines.h"
#include "tests/support/memory_use.h"
#include "tests/support/program_run.h"

namespace bbs::testing {
namespace {

/// The lines that open a rename batch that renames anything.
const std::vector<std::string> kBatchPreamble = {
    "@if \"%OS%\"==\"Windows_NT\" echo off",
    "if \"%OS%\"==\"Windows_NT\" setlocal enableextensions disabledelayedexpansion",
    "if \"%OS%\"==\"Windows_NT\" set DOSONLY=REM"};

/// Every "%" of the name written `count` times.
std::string percents(const std::string& name, std::size_t count) {
  std::string written;
  for (char c : name) written += c == '%' ? std::string(count, '%') : std::string(1, c);
  return written;
}

/// The batch that renames each pair's old name to its new one: the
/// preamble, then for each a DOS line behind the two tests that keep it
/// from touching a file that is not there or replacing one that is, and a
/// loop for cmd over a pattern that has "?" for "(", ")" and "%".
std::vector<std::string> batchOf(const std::vector<std::pair<std::string, std::string>>& renames) {
  std::vector<std::string> lines = kBatchPreamble;
  for (const auto& [oldName, newName] : renames) {
    const std::string oldForm = percents(oldName, 2);
    const std::string newForm = percents(newName, 2);
    lines.push_back("%DOSONLY% if exist " + oldForm + " if not exist " + newForm + " Rename " +
                    oldForm + " " + newForm);
    std::string pattern = oldName + "*";
    for (char& c : pattern) {
      if (c == '(' || c == ')' || c == '%') c = '?';
    }
    lines.push_back("if \"%OS%\"==\"Windows_NT\" for %%j in (" + pattern +
                    ") do if /i \"%%j\"==\"" + oldForm + "\" ren \"%%j\" \"" + newForm + "\"");
  }
  return lines;
}

/// The directory's file names.
std::vector<std::string> fileNames(const ScratchDirectory& directory) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : directory.files()) names.push_back(name);
  return names;
}

ProgramResult runNamefit(const ScratchDirectory& directory, const std::string& keys) {
  return runProgramIn(directory, "namefit", keys);
}

// ---------------------------------------------------------------------------
// The folding's own cases, with the bytes expected written out by hand.

TEST(NamefitProgram, FoldsTheListingAndWritesTheRenameBatch) {
  const std::string longTail(192, 'a');
  const std::vector<std::string> listing = {
      "ABC~D.ZIP 1024 Text",
      "ABC~D.ZIP  1234 01-15-94 Text",
      "FO~O.ZIP FO~O.ZIP 'System' (new) text",
      "!>extended ~ text (kept)",
      "README.TXT 1234 nothing to fold",
      "my(1).zip 5",
      "READ-ME 5",
      " a b c~d e~f",
      "ABCDEFGH~J.ZIP 14 characters",
      "NOBLANKINFIRST15~COLUMNS x",
      "",
      "X~Y.ZIP " + longTail + ";after column 200",
      "Q~.ZIP ; " + std::string(250, 'b'),
      "LONG~1.ZIP 1 " + std::string(237, 'c'),
      "A~B.TXT 1",
      "A!B.TXT 2",
      "A~B 7",
  };
  const std::vector<std::string> converted = {
      "ABC_D.ZIP 1024 Text",
      "ABC_D.ZIP  1234 01_15_94 Text",
      "FO_O.ZIP FO~O.ZIP 'System' _new_ text",
      "!>extended ~ text (kept)",
      "README.TXT 1234 nothing to fold",
      "my_1_.zip 5",
      "READ_ME 5",
      " a b c_d e~f",
      "ABCDEFGH_J.ZIP 14 characters",
      "NOBLANKINFIRST15~COLUMNS x",
      "",
      "X_Y.ZIP " + longTail,
      "Q~.ZIP ; " + std::string(250, 'b'),
      "LONG_1.ZIP 1 " + std::string(187, 'c'),
      "A_B.TXT 1",
      "A_0.TXT 2",
      "A_B 7",
  };
  const std::vector<std::string> batch = batchOf({
      {"ABC~D.ZIP", "ABC_D.ZIP"},
      {"ABC~D.ZIP", "ABC_D.ZIP"},
      {"FO~O.ZIP", "FO_O.ZIP"},
      {"my(1).zip", "my_1_.zip"},
      {"READ-ME", "READ_ME"},
      // ABCDEFGH~J.ZIP is no DOS name: it is left out and reported.
      {"X~Y.ZIP", "X_Y.ZIP"},
      {"LONG~1.ZIP", "LONG_1.ZIP"},
      {"A~B.TXT", "A_B.TXT"},
      // A!B.TXT folds to A_B.TXT too, which A~B.TXT already has.
      {"A!B.TXT", "A_0.TXT"},
      {"A~B", "A_B"},
  });

  ScratchDirectory directory;
  directory.write("LIST.DIR", linesOf(listing));

  const ProgramResult result = runNamefit(directory, "LIST.DIR\r");

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(directory.read("LIST.NEW"), linesOf(converted));
  EXPECT_EQ(directory.read("RNAME.BAT"), linesOf(batch));
  EXPECT_EQ(directory.read("RNAME.TXT"),
            linesOf({"ABCDEFGH~J.ZIP" + blanks(14) + "ABCDEFGH_J.ZIP" + blanks(14) +
                     "the old name has more than 8 characters before its dot; RNAME.SH "
                     "renames it"}));
  EXPECT_EQ(fileNames(directory), (std::vector<std::string>{"LIST.DIR", "LIST.NEW", "RNAME.BAT",
                                                            "RNAME.SH", "RNAME.TXT"}));
  EXPECT_NE(result.output.find("This program will create a file named: "
                               "LIST.NEW"),
            std::string::npos);
  EXPECT_NE(result.output.find("Directory Processed ........."), std::string::npos);
}

TEST(NamefitProgram, AnEmptyListingGivesEmptyFiles) {
  ScratchDirectory directory;
  directory.write("EMPTY.DIR", "");

  const ProgramResult result = runNamefit(directory, "EMPTY.DIR\r");

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(directory.read("EMPTY.NEW"), "");
  EXPECT_EQ(directory.read("RNAME.BAT"), "");
  EXPECT_FALSE(directory.has("CHANGE.TMP"));
  EXPECT_NE(result.output.find("Directory Processed ........."), std::string::npos);
}

TEST(NamefitProgram, ReadsTheListingByTheLineEndRulesOfTextFiles) {
  ScratchDirectory directory;
  // A lone carriage return ends a line; a Ctrl-Z ends the listing; the last
  // line before it needs no line end.
  directory.write("ENDS.DIR", "A~1 x\rB~2 y\r\nC~3 z\032D~4 never read\r\n");

  const ProgramResult result = runNamefit(directory, "ENDS.DIR\r");

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(directory.read("ENDS.NEW"), linesOf({"A_1 x", "B_2 y", "C_3 z"}));
  EXPECT_EQ(directory.read("RNAME.BAT"),
            linesOf(batchOf({{"A~1", "A_1"}, {"B~2", "B_2"}, {"C~3", "C_3"}})));
}

// ---------------------------------------------------------------------------
// The dialogue.

TEST(NamefitProgram, RefusesRepliesThatNameNoListingAndAsksAgain) {
  ScratchDirectory directory;
  directory.write("LIST.DIR", linesOf({"A~B 1"}));

  const ProgramResult result =
      runNamefit(directory, "LISTDIR\rABCDEFGH.DIR\rABCDEFG.DIRXX\r\rLIST.DIR\r");

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(occurrences(result.output, "Name of input List   <Eg: FNAME.EXT> ? "), 5u);
  EXPECT_EQ(occurrences(result.output, "This program will create a file named:"), 1u);
  EXPECT_EQ(directory.read("LIST.NEW"), linesOf({"A_B 1"}));
}

TEST(NamefitProgram, FindsTheListingWithoutRegardToCaseAndCreatesUpperCaseNames) {
  ScratchDirectory directory;
  directory.write("list.dir", linesOf({"a~b.zip 1"}));

  const ProgramResult result = runNamefit(directory, "list.dir\r");

  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find("This program will create a file named: "
                               "list.NEW"),
            std::string::npos);
  EXPECT_EQ(fileNames(directory), (std::vector<std::string>{"LIST.NEW", "RNAME.BAT", "RNAME.SH",
                                                            "RNAME.TXT", "list.dir"}));
  EXPECT_EQ(directory.read("LIST.NEW"), linesOf({"a_b.zip 1"}));
  EXPECT_EQ(directory.read("RNAME.BAT"), linesOf(batchOf({{"a~b.zip", "a_b.zip"}})));
}

TEST(NamefitProgram, ReportsFailuresToOpenAndLeavesFilesAlone) {
  const struct {
    const char* name;
    const char* reply;
    const char* message;
    std::vector<std::string> filesAfter;
  } cases[] = {
      {"missing listing creates nothing", "MISSING.DIR\r", "File not found", {"LIST.NEW"}},
      {"the converted listing as input", "LIST.NEW\r", "File already open", {"LIST.NEW"}},
      {"a name that starts with a dot", ".DIR\r", "Bad file name", {"LIST.NEW"}},
  };
  const std::string existing = linesOf({"KEEP~ME.ZIP 1"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    directory.write("LIST.NEW", existing);

    const ProgramResult result = runNamefit(directory, c.reply);

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find(std::string(c.message) + " in module NAMEFIT  at address "),
              std::string::npos)
        << result.output;
    EXPECT_EQ(fileNames(directory), c.filesAfter);
    EXPECT_EQ(directory.read("LIST.NEW"), existing);
  }
}

// ---------------------------------------------------------------------------
// CATFORM's output of real listings, checked against a step-by-step model of
// the conversion written from the DIR format's rules.

/// What NAMEFIT writes for a DIR listing, step by step as the conversion's
/// rules say it.
struct ExpectedFiles {
  std::string convertedListing;
  std::string renameBatch;
};

ExpectedFiles convertedByTheRules(const std::string& dirListing) {
  const std::string replaced = "~`!@#$%^&*()+=-\\/'{}[]?";
  ExpectedFiles expected;
  std::vector<std::pair<std::string, std::string>> renames;
  for (const std::string& line : splitLines(dirListing)) {
    const std::string head = line.substr(0, 200);
    const auto nameEnd = head.substr(0, 15).find(' ');
    if (head.find("!>") != std::string::npos || head.find(';') != std::string::npos ||
        nameEnd == std::string::npos) {
      expected.convertedListing += line + kCrLf;
      continue;
    }
    std::string folded;
    int blankCount = 0;
    for (char c : head) {
      if (c == ' ') ++blankCount;
      if ((blankCount == 0 || blankCount == 3) && replaced.find(c) != std::string::npos) {
        c = '_';
      }
      folded += c;
    }
    expected.convertedListing += folded + kCrLf;
    const std::string oldName = head.substr(0, nameEnd);
    const std::string newName = folded.substr(0, nameEnd);
    if (oldName == newName) continue;
    // The real listings hold no two names that fold to one, and no name
    // that a batch could not hold, so every changed name gets its lines.
    renames.emplace_back(oldName, newName);
  }
  if (!renames.empty()) expected.renameBatch = linesOf(batchOf(renames));
  return expected;
}

TEST(NamefitProgram, ConvertsTheDirListingsOfRealListings) {
  if (!corpusAvailable()) GTEST_SKIP() << "no corpus of real listings at " CORPUS_DIR;
  const bool haveCatform = std::filesystem::exists(programPath("catform"));
  for (const char* listing : {"kurt-elliott-1_bfds_files-excerpt.bbs", "ademko_edandd_files.bbs",
                              "korb_qa-portfolio_files.bbs"}) {
    SCOPED_TRACE(listing);
    ScratchDirectory directory;
    const std::string filesBbs = corpusBytes(listing);
    std::string dirListing;
    if (haveCatform) {
      directory.write("LIST.BBS", filesBbs);
      ASSERT_EQ(runProgramIn(directory, "catform", "LIST.BBS\r1\r").exitCode, 0);
      dirListing = directory.read("NEW.DIR");
      EXPECT_EQ(dirListing, referenceDirListing(filesBbs, 1));
    } else {
      dirListing = referenceDirListing(filesBbs, 1);
      directory.write("NEW.DIR", dirListing);
    }
    const ExpectedFiles expected = convertedByTheRules(dirListing);

    const ProgramResult result = runNamefit(directory, "NEW.DIR\r");

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(directory.read("NEW.NEW"), expected.convertedListing);
    EXPECT_EQ(directory.read("RNAME.BAT"), expected.renameBatch);
    EXPECT_FALSE(directory.has("CHANGE.TMP"));
  }
}

TEST(NamefitProgram, NamesThatDifferOnlyInCaseAreNumberedInListingOrder) {
  // readme.txt meets README.TXT's name and takes the first free number,
  // READM0.TXT's, before READM0.TXT, listed after it, is claimed: each
  // numbered name is the first free one in the order of the listing, as
  // when every name is claimed one after the other.
  ScratchDirectory directory;
  directory.write("L.DIR", linesOf({"README.TXT   1 a", "readme.txt   1 b", "READM0.TXT   1 c",
                                    "READM1.TXT   1 d", "readm0.txt   1 e"}));
  ASSERT_EQ(runNamefit(directory, "L.DIR\r").exitCode, 0);
  EXPECT_EQ(directory.read("L.NEW"),
            linesOf({"README.TXT   1 a", "readm0.txt   1 b", "READM1.TXT   1 c", "READM2.TXT   1 d",
                     "readm3.txt   1 e"}));
}

TEST(NamefitProgram, PeakMemoryWithin16MiBAnd24BytesAListedNameOnEveryKindOfListing) {
  if (const char* why = whyMemoryBoundCannotHold()) GTEST_SKIP() << why;
  if (findOnPath("awk").empty()) GTEST_SKIP() << "no awk to write the listings with";
  // The benchmark's listings (bench/generate_listing.awk), converted by
  // CATFORM as the benchmark does.  The mixed-case one is the largest:
  // there a table grown name by name, or made room for twice, takes more
  // than the bound.
  struct Case {
    const char* kind;
    long lines;
  } cases[] = {
      {"mixed", 300000}, {"dense", 300000},      {"nofold", 300000},
      {"twice", 300000}, {"mixedcase", 1500000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + ", " + std::to_string(c.lines) + " lines");
    ChildStart generate;
    generate.arguments = {"awk",
                          "-v",
                          "lines=" + std::to_string(c.lines),
                          "-v",
                          std::string("kind=") + c.kind,
                          "-f",
                          std::string(SOURCE_DIR) + "/bench/generate_listing.awk"};
    generate.output = ChildStream::File;
    const ChildRun listing = runChild(generate, std::chrono::seconds(120));
    ASSERT_EQ(listing.exitCode, 0);
    ScratchDirectory directory;
    directory.write("LIST.BBS", listing.output);
    ASSERT_EQ(runProgramIn(directory, "catform", "LIST.BBS\r1\r", 120).exitCode, 0);
    long names = 0;
    for (const std::string& line : splitLines(directory.read("NEW.DIR"))) {
      names += line.find("!>") == std::string::npos && line.find(';') == std::string::npos;
    }
    const PeakMemoryRun run = runMeasuringPeakMemory(directory, "namefit", "NEW.DIR\r");
    ASSERT_EQ(run.result.exitCode, 0);
    ASSERT_NE(run.result.output.find("Directory Processed ........."), std::string::npos);
    if (run.peakBytes < 0) GTEST_SKIP() << "/usr/bin/time (Debian package time) is missing";
    const long bound = 16L * 1024 * 1024 + 24 * names;
    EXPECT_LE(run.peakBytes, bound)
        << names << " names: " << run.peakBytes / 1024 << " KiB of " << bound / 1024;
  }
}

}  // namespace
}  // namespace bbs::testing
