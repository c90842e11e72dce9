// Whole-program tests of CATFORM: the built program run in a scratch
// directory with its replies piped in, the DIR listing it leaves compared
// byte for byte, and its dialogue and report checked in what it prints.

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/catform_reference.h"
#include "tests/support/lines.h"
#include "tests/support/memory_use.h"
#include "tests/support/program_run.h"

namespace bbs::testing {
namespace {

using Bytes = std::string;

const Bytes crlf = kCrLf;
const Bytes marker = Bytes(31, ' ') + "| ";

/// The keys that name the listing and choose the type.
Bytes keysFor(const Bytes& name, int listingType) {
  return name + "\r" + std::to_string(listingType) + "\r";
}

/// Runs CATFORM on the listing as LIST.BBS with the type and returns the
/// DIR listing it wrote; checks the normal end on the way.
Bytes convertWithCatform(const Bytes& listing, int listingType) {
  ScratchDirectory directory;
  directory.write("LIST.BBS", listing);
  const auto result = runProgramIn(directory, "catform", keysFor("LIST.BBS", listingType));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_FALSE(directory.has("TEMP.$$$")) << "work listing left behind";
  EXPECT_NE(result.output.find(" Finished Conversion"), Bytes::npos);
  return directory.has("NEW.DIR") ? directory.read("NEW.DIR") : "<no NEW.DIR>";
}

/// A listing fixture and the DIR listing it gives under types 1, 2 and 3.
struct ConversionCase {
  const char* name;
  Bytes listing;
  Bytes expected[3];
  bool endsListing;  // its bytes only make sense at the end of a listing
};

std::vector<ConversionCase> conversionCases() {
  // Each field begins in the column it names.
  const Bytes fields = "FOO.ZIP" + blanks(7) + "C15--" + "C20-----------" + "C34 rest";
  const Bytes nameTwice = "ABCDEFGHI.ZIPABCDEFGHI.ZIP'System' ";
  const Bytes cutName = "ABCDEFGHIJKLMABCDEFGHIJKLM'System' ";
  const Bytes shortEntry = "SHORT.ZIP SHORT.ZIP 'System' " + crlf;
  const Bytes lfText = "a\nLF2.ZIP b";
  const Bytes shade = "\xB0\xB1\xB2\xDB ";
  const Bytes crEntries = "CR1.ZIP CR1.ZIP 'System' " + crlf + "CR2.ZIP CR2.ZIP 'System' " + crlf;
  const Bytes last = "LAST.ZIP LAST.ZIP 'System' " + crlf;
  return {
      // clang-format off
      {"fields by column", fields + crlf,
       {"FOO.ZIP FOO.ZIP 'System' C34 rest" + crlf,
        "FOO.ZIP FOO.ZIP 'System' C20-----------C34 rest" + crlf,
        "FOO.ZIP FOO.ZIP 'System' C15--C20-----------C34 rest" + crlf},
       false},
      {"12-character name, blank in column 13", "ABCDEFGH.ZIP  twelve" + crlf,
       {"ABCDEFGH.ZIP ABCDEFGH.ZIP 'System' " + crlf,
        "ABCDEFGH.ZIP ABCDEFGH.ZIP 'System' e" + crlf,
        "ABCDEFGH.ZIP ABCDEFGH.ZIP 'System' twelve" + crlf},
       false},
      {"13 characters without a blank", "ABCDEFGHI.ZIP" + crlf,
       {nameTwice + crlf, nameTwice + crlf, nameTwice + crlf}, false},
      {"first blank after column 13", "ABCDEFGHIJKLMN.ZIP tail" + crlf,
       {cutName + crlf, cutName + "tail" + crlf, cutName + ".ZIP tail" + crlf},
       false},
      {"shorter than every description column", "SHORT.ZIP 1" + crlf,
       {shortEntry, shortEntry, shortEntry}, false},
      {"marker alone", marker + crlf, {"!>\r\n", "!>\r\n", "!>\r\n"}, false},
      {"marker and text", marker + "Extended text" + crlf,
       {"!>Extended text\r\n", "!>Extended text\r\n", "!>Extended text\r\n"},
       false},
      {"marker after text: column 34 inside it", "AFTER.ZIP" + marker + "x" + crlf,
       {"!>" + blanks(7) + "| x" + crlf, "!>" + blanks(7) + "| x" + crlf,
        "!>" + blanks(7) + "| x" + crlf},
       false},
      {"indented by fewer than 31 blanks", blanks(10) + "| ten blanks" + crlf,
       {"", "", ""}, false},
      {"indented by more than 31 blanks", blanks(40) + "| word" + crlf,
       {"!>" + blanks(7) + "| word" + crlf, "!>" + blanks(7) + "| word" + crlf,
        "!>" + blanks(7) + "| word" + crlf},
       false},
      {"indented without marker", blanks(33) + "2all v1.00" + crlf,
       {"", "", ""}, false},
      {"tab first", "\tTAB.ZIP" + blanks(6) + "tab text" + crlf,
       {"\tTAB.ZIP \tTAB.ZIP 'System' " + crlf,
        "\tTAB.ZIP \tTAB.ZIP 'System' ext" + crlf,
        "\tTAB.ZIP \tTAB.ZIP 'System' tab text" + crlf},
       false},
      {"drop pattern in a description",
       "DROP.ZIP" + blanks(25) + "  'System' gone" + crlf, {"", "", ""}, false},
      {"drop pattern in an extended line", marker + "see  'System' there" + crlf,
       {"", "", ""}, false},
      {"empty lines", crlf + crlf, {"", "", ""}, false},
      {"line feed inside a line",
       "LF1.ZIP" + blanks(30) + lfText + crlf,
       {"LF1.ZIP LF1.ZIP 'System' " + blanks(4) + lfText + crlf,
        "LF1.ZIP LF1.ZIP 'System' " + blanks(18) + lfText + crlf,
        "LF1.ZIP LF1.ZIP 'System' " + blanks(23) + lfText + crlf},
       false},
      {"line feeds only", "A.ZIP one\nB.ZIP two\n",
       // One line; its trailing line feed and the carriage return written
       // after it stay in the line when the work listing is read back.
       {"A.ZIP A.ZIP 'System' " + crlf,
        "A.ZIP A.ZIP 'System' \n\r\n" + crlf,
        "A.ZIP A.ZIP 'System' P two\n\r\n" + crlf},
       true},
      {"carriage returns only", "CR1.ZIP one\rCR2.ZIP two\r",
       {crEntries, crEntries, crEntries}, false},
      {"NUL dropped", Bytes("NUL\0.ZIP", 8) + blanks(7) + "nul text" + crlf,
       {"NUL.ZIP NUL.ZIP 'System' " + crlf, "NUL.ZIP NUL.ZIP 'System' ext" + crlf,
        "NUL.ZIP NUL.ZIP 'System' nul text" + crlf},
       false},
      {"code page 437 bytes", shade + "Enhanced \xDB\xB2" + crlf,
       {shade + shade + "'System' " + crlf, shade + shade + "'System' " + crlf,
        shade + shade + "'System' \xDB\xB2" + crlf},
       false},
      {"300-character line", "LONG.ZIP " + Bytes(291, 'd') + crlf,
       {"LONG.ZIP LONG.ZIP 'System' " + Bytes(267, 'd') + crlf,
        "LONG.ZIP LONG.ZIP 'System' " + Bytes(281, 'd') + crlf,
        "LONG.ZIP LONG.ZIP 'System' " + Bytes(286, 'd') + crlf},
       false},
      {"last line without line end", "END.ZIP" + blanks(7) + "end",
       {"END.ZIP END.ZIP 'System' " + crlf, "END.ZIP END.ZIP 'System' " + crlf,
        "END.ZIP END.ZIP 'System' end" + crlf},
       true},
      {"Ctrl-Z ends the listing", "LAST.ZIP last\r\n\032GHOST.ZIP never\r\n",
       {last, last, last}, true},
      // clang-format on
  };
}

TEST(CatformProgram, HardCasesOneByOne) {
  for (const auto& c : conversionCases()) {
    for (int listingType = 1; listingType <= 3; ++listingType) {
      SCOPED_TRACE(std::string(c.name) + ", type " + std::to_string(listingType));
      EXPECT_EQ(convertWithCatform(c.listing, listingType), c.expected[listingType - 1]);
    }
  }
}

TEST(CatformProgram, HardCasesInOneListingKeepTheirOrder) {
  for (int listingType = 1; listingType <= 3; ++listingType) {
    SCOPED_TRACE("type " + std::to_string(listingType));
    Bytes listing, expected;
    for (const auto& c : conversionCases()) {
      if (c.endsListing) continue;
      listing += c.listing;
      expected += c.expected[listingType - 1];
    }
    EXPECT_EQ(convertWithCatform(listing, listingType), expected);
  }
}

TEST(CatformProgram, ListingsThatGiveAnEmptyDirListing) {
  struct Case {
    const char* name;
    Bytes listing;
  } cases[] = {
      {"empty listing", ""},
      {"empty lines only", "\r\n\r\n\r\n"},
      {"Ctrl-Z first", "\032FOO.ZIP x\r\n"},
      {"every line indented", " A.ZIP\r\n   B.ZIP x\r\n" + blanks(33) + "text\r\n"},
  };
  for (const auto& c : cases) {
    for (int listingType = 1; listingType <= 3; ++listingType) {
      SCOPED_TRACE(std::string(c.name) + ", type " + std::to_string(listingType));
      EXPECT_EQ(convertWithCatform(c.listing, listingType), "");
    }
  }
}

// --- The real listings, against a small reference written for this test ---

TEST(CatformProgram, RealListingsMatchTheReference) {
  if (!corpusAvailable()) GTEST_SKIP() << "no corpus of real listings at " CORPUS_DIR;
  for (const char* name : {"kurt-elliott-1_bfds_files-excerpt.bbs", "ademko_edandd_files.bbs",
                           "korb_qa-portfolio_files.bbs"}) {
    const Bytes listing = corpusBytes(name);
    ASSERT_FALSE(listing.empty()) << name;
    ASSERT_TRUE(onlyCrLfLines(listing)) << name;
    for (int listingType = 1; listingType <= 3; ++listingType) {
      SCOPED_TRACE(std::string(name) + ", type " + std::to_string(listingType));
      EXPECT_EQ(convertWithCatform(listing, listingType),
                referenceDirListing(listing, listingType));
    }
  }
}

TEST(CatformProgram, RealListingsHandChecked) {
  if (!corpusAvailable()) GTEST_SKIP() << "no corpus of real listings at " CORPUS_DIR;
  // A type 1 file echo: 62 entries, each followed by description lines
  // indented by 33 blanks without a bar, which are all dropped.
  const auto echo =
      splitLines(convertWithCatform(corpusBytes("kurt-elliott-1_bfds_files-excerpt.bbs"), 1));
  ASSERT_EQ(echo.size(), 62u);
  EXPECT_EQ(echo[0], "2all.zip 2all.zip 'System' 258 Bytes");
  EXPECT_EQ(echo[1], "4btmutil.zip 4btmutil.zip 'System'   6005 Bytes");
  for (const auto& line : echo) {
    SCOPED_TRACE(line);
    EXPECT_NE(line[0], ' ');
    EXPECT_EQ(line.find("  'System'"), Bytes::npos);
  }
  const auto echoType3 =
      splitLines(convertWithCatform(corpusBytes("kurt-elliott-1_bfds_files-excerpt.bbs"), 3));
  ASSERT_EQ(echoType3.size(), 62u);
  EXPECT_EQ(echoType3[0], "2all.zip 2all.zip 'System' 5/2010 06:34 PM  11258 Bytes");

  // Free text handed over by mistake: four entries; the indented last line
  // is dropped; the code page 437 bytes pass unchanged.
  const auto text = splitLines(convertWithCatform(corpusBytes("ademko_edandd_files.bbs"), 3));
  ASSERT_EQ(text.size(), 4u);
  EXPECT_EQ(text[0],
            "\xB0\xB1\xB2\xDB \xB0\xB1\xB2\xDB 'System' Dragons & Dungeons \xDB\xB2\xB1\xB0");
  EXPECT_EQ(text[1], "Version Version 'System' eta. A great D&D Kill");

  // Quoted long names: the name is cut at 13 columns or after its blank;
  // the last line has no line end and still converts.
  const auto quoted = splitLines(convertWithCatform(corpusBytes("korb_qa-portfolio_files.bbs"), 2));
  ASSERT_EQ(quoted.size(), 24u);
  EXPECT_EQ(quoted[0].substr(0, 29), "\".github\" \".github\" 'System' ");
  EXPECT_EQ(quoted[3],
            "\"android-chro\"android-chro'System' x192.png\" Favicon 192 \xC3\x97 192 px");
  EXPECT_EQ(quoted[23].substr(0, 35), "\"sitemap.xml\"\"sitemap.xml\"'System' ");
}

TEST(CatformProgram, LongListingInLittleMemory) {
  if (const char* why = whyMemoryBoundCannotHold()) GTEST_SKIP() << why;
  // About 25 MB of listing, written to disk line by line so that the test
  // itself stays small when it starts the program: a program that held the
  // listing, the work listing or the DIR listing in memory would show it in
  // its peak size.
  ScratchDirectory directory;
  {
    std::FILE* out = std::fopen((directory.path() / "LIST.BBS").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    for (int file = 1; file <= 200000; ++file) {
      std::fprintf(out, "F%07d.ZIP [0] Archive %d of the test file base\r\n", file, file);
      std::fprintf(out, "%sMore on archive %d\r\n", marker.c_str(), file);
      if (file % 4 == 0) std::fprintf(out, "   indented %d\r\n", file);
    }
    std::fclose(out);
  }
  const auto result = runWithinMemory(directory, "catform", keysFor("LIST.BBS", 2), 16l << 20);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find(" Finished Conversion"), Bytes::npos)
      << "the conversion must finish within 16 MiB of data";

  const Bytes listing = directory.read("LIST.BBS");
  ASSERT_GT(listing.size(), 20u << 20);
  EXPECT_TRUE(directory.read("NEW.DIR") == referenceDirListing(listing, 2));
  EXPECT_FALSE(directory.has("TEMP.$$$"));
}

TEST(CatformProgram, DirLineTooLongToReadBackIsReported) {
  // The longest line a listing may have gives, under type 3, an entry line
  // longer than the final pass can read back: the run ends with the report
  // and keeps the work listing rather than finish with a line missing; the
  // DIR listing, given no line, is not made.
  ScratchDirectory directory;
  directory.write("LIST.BBS", "BIG.ZIP " + Bytes(32758, 'e') + crlf);
  const auto result = runProgramIn(directory, "catform", keysFor("LIST.BBS", 3));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find("Illegal function call in module CATFORM "), Bytes::npos);
  EXPECT_EQ(directory.read("TEMP.$$$").size(), 8u + 8u + 9u + 32752u + 2u);
  EXPECT_FALSE(directory.has("NEW.DIR"));
  // Under type 1 the same line converts: its description starts later.
  EXPECT_EQ(convertWithCatform("BIG.ZIP " + Bytes(32758, 'e') + crlf, 1),
            "BIG.ZIP BIG.ZIP 'System' " + Bytes(32733, 'e') + crlf);
}

// --- The dialogue ---

TEST(CatformProgram, XAtTheNamePromptCreatesNothing) {
  for (const char* reply : {"x", "X", "  x  "}) {
    SCOPED_TRACE(reply);
    ScratchDirectory directory;
    directory.write("LIST.BBS", "FOO.ZIP x\r\n");
    const auto result = runProgramIn(directory, "catform", Bytes(reply) + "\r1\r");
    EXPECT_EQ(result.exitCode, 0);
    const auto files = directory.files();
    EXPECT_EQ(files.size(), 1u);
    EXPECT_TRUE(files.count("LIST.BBS"));
    EXPECT_EQ(result.output.find("temp.$$$"), Bytes::npos);
  }
}

TEST(CatformProgram, BreakAtAPromptEndsTheProgram) {
  struct Case {
    const char* name;
    Bytes keys;
    std::size_t files;  // LIST.BBS, and TEMP.$$$ once created
  } cases[] = {
      {"at the name prompt", "LIS\x03", 1},
      {"at the type prompt", "LIST.BBS\r\x03", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    directory.write("LIST.BBS", "FOO.ZIP x\r\n");
    const auto result = runProgramIn(directory, "catform", c.keys);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find("*Break*"), Bytes::npos) << result.output;
    EXPECT_EQ(directory.files().size(), c.files);
    EXPECT_EQ(directory.read("LIST.BBS"), "FOO.ZIP x\r\n");
  }
}

TEST(CatformProgram, NamesBeginningWithXAreNames) {
  ScratchDirectory directory;
  directory.write("X.BBS", "X.ZIP one\r\n");
  const auto result = runProgramIn(directory, "catform", keysFor("x.bbs", 3));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(directory.read("NEW.DIR"), "X.ZIP X.ZIP 'System' " + crlf);
}

TEST(CatformProgram, NamePromptAskedAgainForEmptyAndOverlongNames) {
  ScratchDirectory directory;
  directory.write("ABCDEFGH.BBS", "TWELVE.ZIP name of twelve\r\n");
  // 13 characters, then an empty reply, then 12 characters.
  const auto result = runProgramIn(directory, "catform", "ABCDEFGHI.BBS\r\rABCDEFGH.BBS\r3\r");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(occurrences(result.output, "Name of .BBS File to Convert ? "), 3u);
  EXPECT_EQ(directory.read("NEW.DIR"), "TWELVE.ZIP TWELVE.ZIP 'System' e of twelve\r\n");
  EXPECT_NE(result.output.find("This program will create a file named: temp.$$$"), Bytes::npos);
}

TEST(CatformProgram, TypePromptRefusesFourZeroAndEmpty) {
  ScratchDirectory directory;
  directory.write("LIST.BBS", "FOO.ZIP" + blanks(7) + "C15--" + "C20-" + crlf);
  const auto result = runProgramIn(directory, "catform", "LIST.BBS\r4\r0\r\r2\r");
  EXPECT_EQ(result.exitCode, 0);
  const auto afterName = result.output.find("temp.$$$");
  ASSERT_NE(afterName, Bytes::npos);
  EXPECT_EQ(occurrences(result.output.substr(afterName), "? "), 4u);
  EXPECT_EQ(directory.read("NEW.DIR"), "FOO.ZIP FOO.ZIP 'System' C20-\r\n");
}

TEST(CatformProgram, MissingListingLeavesAnEmptyWorkListingAndReports) {
  ScratchDirectory directory;
  const auto result = runProgramIn(directory, "catform", "NOSUCH.BBS\r1\r");
  EXPECT_EQ(result.exitCode, 0);
  const auto files = directory.files();
  ASSERT_EQ(files.size(), 1u);
  ASSERT_TRUE(files.count("TEMP.$$$"));
  EXPECT_EQ(files.at("TEMP.$$$"), "");
  EXPECT_TRUE(std::regex_search(
      result.output,
      std::regex("File not found in module CATFORM  at address [0-9A-F]{4}:[0-9A-F]{4}")))
      << result.output;
}

TEST(CatformProgram, ListingNamedLikeTheWorkListingIsRefused) {
  // Reading the file that channel 2 is replacing would convert a fragment
  // of it, or the program's own output, and call that a finished run.
  for (const char* name : {"temp.$$$", "TEMP.$$$", "./Temp.$$$"}) {
    SCOPED_TRACE(name);
    ScratchDirectory directory;
    Bytes listing;
    for (int i = 0; i < 200; ++i) listing += "F" + std::to_string(i) + ".ZIP some file\r\n";
    directory.write("TEMP.$$$", listing);
    const auto result = runProgramIn(directory, "catform", keysFor(name, 3), 20);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find("File already open in module CATFORM  at address "), Bytes::npos)
        << result.output;
    EXPECT_FALSE(directory.has("NEW.DIR"));
  }
}

TEST(CatformProgram, ExistingDirListingAndWorkListingAreReplaced) {
  ScratchDirectory directory;
  directory.write("LIST.BBS", "FOO.ZIP x\r\n");
  directory.write("NEW.DIR", Bytes(5000, 'o') + "\r\nold listing\r\n");
  directory.write("TEMP.$$$", "OLD.ZIP OLD.ZIP 'System' stale\r\n");
  const auto result = runProgramIn(directory, "catform", keysFor("LIST.BBS", 1));
  EXPECT_EQ(result.exitCode, 0);
  const auto files = directory.files();
  EXPECT_EQ(files.size(), 2u);
  EXPECT_EQ(directory.read("NEW.DIR"), "FOO.ZIP FOO.ZIP 'System' \r\n");
}

TEST(CatformProgram, LineNumbersShownForTypeOneOnly) {
  ScratchDirectory directory;
  directory.write("LIST.BBS", "A.ZIP\r\n\r\n" + marker + "x\r\n");
  const auto typeOne = runProgramIn(directory, "catform", keysFor("LIST.BBS", 1));
  // The stream catches up with the screen a few times a second and at the
  // end: the counter's last value is always there, with its label.
  EXPECT_NE(typeOne.output.find("Currently Converting Line Number  : 3\n"), Bytes::npos)
      << typeOne.output;
  EXPECT_EQ(typeOne.output.find("Currently Converting Line Number  : 4"), Bytes::npos);
  const auto typeTwo = runProgramIn(directory, "catform", keysFor("LIST.BBS", 2));
  EXPECT_EQ(typeTwo.output.find("Currently Converting"), Bytes::npos);
  EXPECT_NE(typeTwo.output.find(" Finished Conversion"), Bytes::npos);

  ScratchDirectory empty;
  empty.write("LIST.BBS", "");
  const auto emptyRun = runProgramIn(empty, "catform", keysFor("LIST.BBS", 1));
  EXPECT_EQ(emptyRun.output.find("Currently Converting"), Bytes::npos);
}

}  // namespace
}  // namespace bbs::testing
