// Both programs run from the command line: the options and usage errors
// with their exit statuses and streams, the conversion without a screen
// against the dialogue on the same listings (every file byte for byte), a
// listing named by a long path, and the failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/command_run.h"
#include "tests/support/program_run.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

// Each test starts from a map of file names to bytes and compares such maps again at the end.
// fromCommandLine lays the map out in a scratch directory, runs the program with arguments and
// reads the directory back; afterDialogue does the same in a directory of its own, but feeds
// keystrokes to the dialogue. The dialogue's map then serves as the expected value, so a
// conversion test needs no stored output. Because whole maps are compared, an extra, missing or
// altered file, the input listing included, fails the test. The runs share nothing but the
// starting map and can come in any order.
const std::string crlf = "\r\n";
// 31 blanks, the bar and one blank make 33 characters, so text appended to the marker starts in
// column 34, the same column as the C34 field in the first CATFORM fixture.
const std::string marker = std::string(31, ' ') + "| ";

// Pads a name to a fixed column: FOO.ZIP has 7 characters, so blanks(7) puts the next text in
// column 15.
std::string blanks(std::size_t n) { return std::string(n, ' '); }

/// The files the dialogue leaves, given the files and the keys.
Files afterDialogue(const std::string& program, const Files& files, const std::string& keys) {
  // A new directory per call keeps the files of one run from reaching the next.
  ScratchDirectory directory;
  putFiles(directory.path(), files);
  const ProgramResult result = runProgramIn(directory, program, keys);
  // An EXPECT records the failure and still lets the function return its map. An ASSERT would not
  // compile here, since it leaves with a plain return and this function returns a value.
  EXPECT_EQ(result.exitCode, 0);
  return filesUnder(directory.path());
}

/// A run from the command line over the files.
struct CommandRun {
  CommandResult result;
  // Keyed by path relative to the directory, with slashes between folders. The input files are in
  // here too, so expected maps must list them.
  Files files;
  std::string directory;  // where it ran, as the program sees it
};

// Leaves the exit status unchecked, because callers expect 0, 1 or 2 depending on the case. The
// three parts of the result are filled in before the local directory object is destroyed.
CommandRun fromCommandLine(const std::string& program, const Files& files,
                           const std::vector<std::string>& arguments) {
  ScratchDirectory directory;
  putFiles(directory.path(), files);
  CommandRun run;
  run.result = runCommandIn(directory.path(), program, arguments);
  run.files = filesUnder(directory.path());
  // canonical throws if the path does not exist, so this has to happen while the scratch directory
  // is there. It also resolves symbolic links, so that the text can match the folder the program
  // prints in its failure messages.
  run.directory = fs::canonical(directory.path()).string();
  return run;
}

// The escape byte starts terminal control sequences, so finding one in captured output means
// screen control got into a run that should print plain text.
bool holdsEscape(const std::string& bytes) { return bytes.find('\x1b') != std::string::npos; }

// ---------------------------------------------------------------------------
// Options and usage errors: nothing is converted, nothing is touched.

TEST(CommandLine, OptionsAndUsageErrorsGiveTheirStatusAndStreams) {
  const std::string tryCatform = "Try 'catform --help' for more information.\n";
  const std::string tryNamefit = "Try 'namefit --help' for more information.\n";
  // An empty outputStart is a demand in itself: standard output must then be empty. The table also
  // fixes precedence: --help after a complete conversion request still prints the usage text,
  // whereas after "--" it is just a second listing name and gives status 2.
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    int exitCode;
    std::string outputStart;  // what standard output begins with
    std::string errors;       // standard error, whole
  } cases[] = {
      // clang-format off
      {"catform", {"--help"}, 0, "Usage: catform", ""},
      {"catform", {"-h"}, 0, "Usage: catform", ""},
      {"catform", {"-t", "1", "LIST.BBS", "--help"}, 0, "Usage: catform", ""},
      {"namefit", {"--help"}, 0, "Usage: namefit", ""},
      {"namefit", {"-h"}, 0, "Usage: namefit", ""},
      {"catform", {"--version"}, 0, "catform 1.01\n", ""},
      {"namefit", {"--version"}, 0, "namefit 1.01\n", ""},
      {"catform", {"--bogus"}, 2, "", "catform: unknown option '--bogus'\n" + tryCatform},
      {"catform", {"-x", "LIST.BBS"}, 2, "", "catform: unknown option '-x'\n" + tryCatform},
      {"catform", {"--help=yes"}, 2, "", "catform: option '--help' takes no value\n" + tryCatform},
      {"catform", {"LIST.BBS"}, 2, "",
       "catform: no listing type: give --type=1, 2 or 3\n" + tryCatform},
      {"catform", {"--type=4", "LIST.BBS"}, 2, "",
       "catform: listing type '4' is not 1, 2 or 3\n" + tryCatform},
      {"catform", {"-t", "0", "LIST.BBS"}, 2, "",
       "catform: listing type '0' is not 1, 2 or 3\n" + tryCatform},
      {"catform", {"--type", "12", "LIST.BBS"}, 2, "",
       "catform: listing type '12' is not 1, 2 or 3\n" + tryCatform},
      {"catform", {"LIST.BBS", "-t"}, 2, "",
       "catform: option '-t' needs a listing type (1, 2 or 3)\n" + tryCatform},
      {"catform", {"--type=1"}, 2, "", "catform: no listing named\n" + tryCatform},
      {"catform", {"--"}, 2, "", "catform: no listing named\n" + tryCatform},
      {"catform", {"-t1", "LIST.BBS", "OTHER.BBS"}, 2, "",
       "catform: one listing at a time: 'OTHER.BBS' is one too many\n" + tryCatform},
      {"catform", {"-t", "1", "--", "LIST.BBS", "--help"}, 2, "",
       "catform: one listing at a time: '--help' is one too many\n" + tryCatform},
      {"namefit", {"--type=1", "LIST.DIR"}, 2, "",
       "namefit: unknown option '--type'\n" + tryNamefit},
      {"namefit", {"-t", "1", "LIST.DIR"}, 2, "", "namefit: unknown option '-t'\n" + tryNamefit},
      {"namefit", {"LIST.DIR", "MORE.DIR"}, 2, "",
       "namefit: one listing at a time: 'MORE.DIR' is one too many\n" + tryNamefit},
      {"namefit", {"--"}, 2, "", "namefit: no listing named\n" + tryNamefit},
      {"catform", {"-t1", "L.BBS", "-o"}, 2, "",
       "catform: option '-o' needs a folder\n" + tryCatform},
      {"namefit", {"L.DIR", "--output-dir"}, 2, "",
       "namefit: option '--output-dir' needs a folder\n" + tryNamefit},
      {"namefit", {"--output-dir=", "L.DIR"}, 2, "",
       "namefit: the output folder is empty\n" + tryNamefit},
      {"namefit", {"-", "--name"}, 2, "", "namefit: option '--name' needs a name\n" + tryNamefit},
      {"namefit", {"--name=", "-"}, 2, "",
       "namefit: the name for standard input is empty\n" + tryNamefit},
      {"catform", {"--name=X.BBS", "-t1", "-"}, 2, "",
       "catform: unknown option '--name'\n" + tryCatform},
      {"catform", {"--lf=yes", "-t1", "L.BBS"}, 2, "",
       "catform: option '--lf' takes no value\n" + tryCatform},
      {"namefit", {"-", "-"}, 2, "",
       "namefit: one listing at a time: '-' is one too many\n" + tryNamefit},
      // clang-format on
  };
  // The listings exist so that a run which converted first and complained later would leave new
  // files behind. Cases that name L.BBS or L.DIR, which are not here, still expect the usage
  // error, so the arguments have to be checked before the listing is opened.
  const Files listings = {{"LIST.BBS", "A.ZIP 1 one\r\n"},
                          {"LIST.DIR", "A.ZIP A.ZIP 'System' \r\n"}};
  for (const Case& c : cases) {
    // Rebuilds the command line for the failure message, for instance "catform -t 0 LIST.BBS",
    // since the cases have no names.
    std::string trace = c.program;
    for (const std::string& argument : c.arguments) trace += " " + argument;
    SCOPED_TRACE(trace);
    const CommandRun run = fromCommandLine(c.program, listings, c.arguments);
    EXPECT_EQ(run.result.exitCode, c.exitCode);
    // substr shortens the count when the output is shorter than the expected start, so short
    // output shows up as a mismatch and does not throw.
    EXPECT_EQ(run.result.output.substr(0, c.outputStart.size()), c.outputStart);
    // With an empty start the comparison above is "" against "" and passes for any output, so
    // emptiness needs this check of its own.
    if (c.outputStart.empty()) {
      EXPECT_EQ(run.result.output, "");
    }
    EXPECT_EQ(run.result.errors, c.errors);
    EXPECT_FALSE(holdsEscape(run.result.output));
    EXPECT_EQ(run.files, listings) << "a file was touched";
  }
}

TEST(CommandLine, UsageTextsNameTheOptionsTheFilesAndTheExitStatuses) {
  struct Case {
    const char* program;
    std::vector<std::string> mentions;
  } cases[] = {
      {"catform", {"--type=N", "-t", "--help", "--version", "NEW.DIR", "TEMP.$$$", "Exit status"}},
      {"namefit",
       {"--help", "--version", "NAME.NEW", "RNAME.BAT", "RNAME.SH", "RNAME.TXT", "CHANGE.TMP",
        "Exit status"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const CommandRun run = fromCommandLine(c.program, {}, {"--help"});
    for (const std::string& mention : c.mentions) {
      EXPECT_NE(run.result.output.find(mention), std::string::npos) << mention;
    }
    // A usage text fits a terminal of 80 columns.
    std::size_t lineStart = 0;
    // Takes the text one line feed at a time. With line feeds at 40 and 100, the second line
    // starts at 41 and has 100 - 41 = 59 characters. The limit of 79 does not count the line feed
    // and leaves the last column free.
    for (std::size_t end; (end = run.result.output.find('\n', lineStart)) != std::string::npos;
         lineStart = end + 1) {
      EXPECT_LE(end - lineStart, 79u) << run.result.output.substr(lineStart, end - lineStart);
    }
  }
}

// ---------------------------------------------------------------------------
// The conversion from the command line writes what the dialogue writes.

/// FILES.BBS listings that each show a rule of the conversion; every one is
/// converted under all three types.
std::vector<std::pair<std::string, std::string>> catformFixtures() {
  // In the first listing FOO.ZIP and 7 blanks fill columns 1 to 14, C15-- fills 15 to 19, the C20
  // field 20 to 33, and C34 starts at 34, so a field cut at the wrong column shows in the output.
  // The NUL string needs its explicit length of 8, or it would end after "NUL". "LONG.ZIP " has 9
  // characters and 291 more make 300. The blank after \xDB ends the hex escape, which would
  // otherwise swallow the E of Enhanced.
  return {
      {"fields, extended and indented lines",
       "FOO.ZIP" + blanks(7) + "C15--" + "C20-----------" + "C34 rest" + crlf + marker +
           "Extended text" + crlf + "   indented, dropped" + crlf + "ABCDEFGHIJKLMN.ZIP tail" +
           crlf + "DROP.ZIP" + blanks(25) + "  'System' gone" + crlf},
      {"line feeds only, carriage returns only",
       "A.ZIP one\nB.ZIP two\nCR1.ZIP one\rCR2.ZIP two\r"},
      {"NUL, code page 437 and a 300-character line",
       std::string("NUL\0.ZIP", 8) + blanks(7) + "nul text" + crlf + "\xB0\xB1\xB2\xDB Enhanced" +
           crlf + "LONG.ZIP " + std::string(291, 'd') + crlf},
      {"Ctrl-Z ends the listing", "LAST.ZIP last\r\n\032GHOST.ZIP never\r\n"},
      {"empty listing", ""},
  };
}

/// DIR listings for NAMEFIT: folded names, names that fold alike, names
/// left out of the batch, marker lines, lines without a name field.
std::vector<std::pair<std::string, std::string>> namefitFixtures() {
  // The doubled crlf makes an empty line, and NOBLANKINFIFTEENCOLUMNS runs 23 characters without a
  // blank. The MY(1).ZIP line is 10 + 300 = 310 characters long.
  return {
      {"folds, unique names, names left out, markers",
       "A~B.TXT A~B.TXT 'System' one" + crlf + "A!B.TXT A!B.TXT 'System' two" + crlf +
           "A_B.TXT A_B.TXT 'System' three" + crlf + "!> extended (line)" + crlf + "; a comment" +
           crlf + "LONG-NAME.TXT x" + crlf + "NOBLANKINFIFTEENCOLUMNS" + crlf + crlf +
           "MY(1).ZIP " + std::string(300, 'w') + crlf + "P%Q.TXT pct" + crlf},
      {"line feeds only", "A~B.TXT one\nC!D.TXT two\n"},
      {"empty listing", ""},
  };
}

/// The corpus's FILES.BBS listings, when the corpus is there.
std::vector<std::pair<std::string, std::string>> corpusListings() {
  std::vector<std::pair<std::string, std::string>> listings;
  // Without the corpus the list is empty and the callers go on with their own fixtures, so the
  // tests still run and do not fail for lack of it.
  if (!corpusAvailable()) return listings;
  // The order of directory entries is unspecified, so nothing may depend on it; the file name
  // stored with the bytes identifies a listing in a failure.
  for (const auto& entry : fs::directory_iterator(fs::path(corpusPath("")))) {
    if (entry.path().extension() == ".bbs") {
      listings.emplace_back(entry.path().filename().string(), fileBytes(entry.path()));
    }
  }
  return listings;
}

/// True when a line feed in the bytes has no carriage return right before
/// it (none of the fixtures puts a Ctrl-Z before one).
bool holdsLoneLineFeed(const std::string& bytes) {
  // In "A\r\nB\n" the line feed at 2 follows a carriage return and is passed over, while the one
  // at 4 follows B and gives true. Testing for 0 first matters, because at - 1 would wrap around
  // there. Bytes without a line feed, such as a listing with carriage returns alone, give false.
  for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
    if (at == 0 || bytes[at - 1] != '\r') return true;
  }
  return false;
}

/// Checks a run from the command line against the dialogue's files and
/// checks its streams: exit 0, one summary line, nothing on standard error
/// but the warning `warning` begins, when one is due.
void expectAsTheDialogue(const CommandRun& run, const Files& dialogueFiles,
                         const std::string& summaryStart, const std::string& warning = "") {
  // Callers pass an empty warning when none is due, and standard error must then be empty too.
  EXPECT_EQ(run.result.exitCode, 0);
  if (warning.empty()) {
    EXPECT_EQ(run.result.errors, "");
  } else {
    // rfind with position 0 can match at the very start and nowhere else, which makes it a prefix
    // test. The rest of the warning's wording is left open.
    EXPECT_EQ(run.result.errors.rfind(warning, 0), 0u) << run.result.errors;
    EXPECT_EQ(run.result.errors.find('\n'), run.result.errors.size() - 1) << "one line";
  }
  EXPECT_EQ(run.result.output.rfind(summaryStart, 0), 0u) << run.result.output;
  // The first line feed must also be the last byte. For empty output both sides become npos and
  // would agree, so it is the prefix check above that rejects a missing summary.
  EXPECT_EQ(run.result.output.find('\n'), run.result.output.size() - 1) << "one line";
  EXPECT_FALSE(holdsEscape(run.result.output));
  EXPECT_EQ(run.files, dialogueFiles);
}

TEST(CommandLine, CatformWritesTheDialoguesFilesByteForByte) {
  auto listings = catformFixtures();
  // The corpus listings join the fixtures and go through the same three types.
  for (auto& listing : corpusListings()) listings.push_back(listing);
  // The three spellings of the type option, one for each type.
  const std::vector<std::string> typeOptions[] = {{"--type=1"}, {"--type", "2"}, {"-t", "3"}};
  for (const auto& [name, bytes] : listings) {
    // An earlier NEW.DIR is replaced in both.
    const Files files = {{"LIST.BBS", bytes}, {"NEW.DIR", "old\r\n"}};
    for (int type = 1; type <= 3; ++type) {
      SCOPED_TRACE(name + ", type " + std::to_string(type));
      // Types count from 1 and the array from 0. Type 2 takes {"--type", "2"}, which becomes
      // --type 2 LIST.BBS once the listing is appended.
      std::vector<std::string> arguments = typeOptions[type - 1];
      arguments.push_back("LIST.BBS");
      // The keys answer two prompts, each closed by a carriage return: the listing's name, then
      // the type. Type 2 sends "LIST.BBS\r2\r".
      const Files dialogue =
          afterDialogue("catform", files, "LIST.BBS\r" + std::to_string(type) + "\r");
      // Whether a warning is due is worked out from the bytes, so corpus listings need no
      // expectation written by hand.
      expectAsTheDialogue(
          fromCommandLine("catform", files, arguments), dialogue, "NEW.DIR: ",
          holdsLoneLineFeed(bytes) ? "catform: LIST.BBS: lines end in a line feed alone" : "");
    }
  }
}

TEST(CommandLine, NamefitWritesTheDialoguesFilesByteForByte) {
  auto listings = namefitFixtures();
  // The DIR listings CATFORM makes of the real listings.
  for (const auto& [name, bytes] : corpusListings()) {
    // Type 1 is used to make the DIR listing. If CATFORM left no NEW.DIR, at() throws and the test
    // fails here, before NAMEFIT is given a wrong input.
    const Files made = afterDialogue("catform", {{"LIST.BBS", bytes}}, "LIST.BBS\r1\r");
    listings.emplace_back(name + " through CATFORM", made.at("NEW.DIR"));
  }
  for (const auto& [name, bytes] : listings) {
    SCOPED_TRACE(name);
    const Files files = {{"LIST.DIR", bytes}};
    const Files dialogue = afterDialogue("namefit", files, "LIST.DIR\r");
    // The summary names the converted listing, formed from LIST.DIR by changing the extension to
    // NEW.
    expectAsTheDialogue(
        fromCommandLine("namefit", files, {"LIST.DIR"}), dialogue, "LIST.NEW: ",
        holdsLoneLineFeed(bytes) ? "namefit: LIST.DIR: lines end in a line feed alone" : "");
  }
}

TEST(CommandLine, SummariesCountWhatWasWritten) {
  // The cases cover singular and plural wording and what is counted. In the first, four lines give
  // 2 entries and 1 extended line, the indented line counting as neither. In the NAMEFIT case the
  // marker line is one of the 5 lines, and the name counts overlap: 3, 1 and 1 add up to 5
  // although PLAIN.TXT, as the last case shows, adds to none of them.
  struct Case {
    const char* name;
    const char* program;
    Files files;
    std::vector<std::string> arguments;
    std::string summary;
  } cases[] = {
      // clang-format off
      {"entries and extended lines", "catform",
       {{"L.BBS", "A.ZIP 1 a" + crlf + marker + "more" + crlf + " indented" + crlf + "B.ZIP 2 b" +
                      crlf}},
       {"-t", "3", "L.BBS"},
       "NEW.DIR: 2 entries, 1 extended line\n"},
      {"one entry", "catform", {{"L.BBS", "A.ZIP 1 a" + crlf}}, {"-t", "3", "L.BBS"},
       "NEW.DIR: 1 entry, 0 extended lines\n"},
      {"renames, a unique name, one left out", "namefit",
       {{"L.DIR", "A~B.TXT x" + crlf + "A!B.TXT y" + crlf + "LONG-NAME.TXT z" + crlf +
                      "; marker" + crlf + "PLAIN.TXT w" + crlf}},
       {"L.DIR"},
       "L.NEW: 5 lines, 3 names changed, 1 made unique, 1 left out (see RNAME.TXT)\n"},
      {"nothing to rename", "namefit", {{"L.DIR", "PLAIN.TXT w" + crlf}}, {"L.DIR"},
       "L.NEW: 1 line, 0 names changed, 0 made unique, 0 left out\n"},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandRun run = fromCommandLine(c.program, c.files, c.arguments);
    EXPECT_EQ(run.result.exitCode, 0);
    // Compared whole, so a second line or a missing final line feed fails as well.
    EXPECT_EQ(run.result.output, c.summary);
  }
}

// ---------------------------------------------------------------------------
// The listing is a path of the system, taken as it is.

TEST(CommandLine, ListingIsALongPathWithFoldersAndBlanksTakenAsItIs) {
  const std::string folder = "Disk 12 of 40/files and more";
  const std::string catformListing =
      "FOO.ZIP" + blanks(7) + "described here" + crlf + marker + "extended" + crlf;
  // The reference for the three CATFORM blocks below: same bytes and type under a short name. They
  // rely on NEW.DIR depending on the listing's contents and type, not on its path.
  const Files dialogue = afterDialogue("catform", {{"LIST.BBS", catformListing}}, "LIST.BBS\r3\r");
  {
    SCOPED_TRACE("catform: NEW.DIR in the current directory");
    const Files files = {{folder + "/Listing-Of-1994.bbs", catformListing}};
    const CommandRun run =
        fromCommandLine("catform", files, {"--type=3", folder + "/Listing-Of-1994.bbs"});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.errors;
    // NEW.DIR is added at the top level, not under the folder, so a result written beside the
    // listing would fail the comparison.
    Files expected = files;
    expected["NEW.DIR"] = dialogue.at("NEW.DIR");
    EXPECT_EQ(run.files, expected);
  }
  {
    SCOPED_TRACE("catform: a listing whose name begins with '-', after '--'");
    // Without "--" the leading dash would make the name read as an option.
    const CommandRun run = fromCommandLine("catform", {{"-odd name.bbs", catformListing}},
                                           {"-t3", "--", "-odd name.bbs"});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.errors;
    EXPECT_EQ(run.files.at("NEW.DIR"), dialogue.at("NEW.DIR"));
  }
  {
    SCOPED_TRACE("catform: an absolute path");
    // Declared in this block so that it outlives the run, which reads the listing from a directory
    // other than its own.
    ScratchDirectory elsewhere;
    putFiles(elsewhere.path(), {{"files.bbs", catformListing}});
    const CommandRun run =
        fromCommandLine("catform", {}, {"-t", "3", (elsewhere.path() / "files.bbs").string()});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.errors;
    // The run started with no files, so NEW.DIR must be the sole entry. The outer parentheses keep
    // the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(run.files, (Files{{"NEW.DIR", dialogue.at("NEW.DIR")}}));
  }
  {
    SCOPED_TRACE("namefit: the converted listing beside the listing, the batch here");
    const std::string dirListing = "A~B.TXT A~B.TXT 'System' x" + crlf + "C.TXT y" + crlf;
    // Reference run under a short name. Its LIST.NEW is expected later under the long name, and
    // its RNAME files unchanged, so their contents may not depend on the listing's path.
    const Files inPlace = afterDialogue("namefit", {{"LIST.DIR", dirListing}}, "LIST.DIR\r");
    const Files files = {{folder + "/Listing-Of-1994.dir", dirListing}};
    const CommandRun run = fromCommandLine("namefit", files, {folder + "/Listing-Of-1994.dir"});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.errors;
    // The folder keeps its spelling while the file name is put in capitals with the new extension:
    // Listing-Of-1994.dir becomes LISTING-OF-1994.NEW.
    EXPECT_EQ(
        run.result.output,
        folder + "/LISTING-OF-1994.NEW: 2 lines, 1 name changed, 0 made unique, 0 left out\n");
    Files expected = files;
    // The converted listing goes next to its source, while the three RNAME files below are
    // expected in the directory where the program ran.
    expected[folder + "/LISTING-OF-1994.NEW"] = inPlace.at("LIST.NEW");
    expected["RNAME.BAT"] = inPlace.at("RNAME.BAT");
    expected["RNAME.SH"] = inPlace.at("RNAME.SH");
    expected["RNAME.TXT"] = inPlace.at("RNAME.TXT");
    EXPECT_EQ(run.files, expected);
  }
}

// ---------------------------------------------------------------------------
// Failures: exit status 1, one line on standard error naming the file, and
// on disk what the dialogue leaves after the same failure; but a listing
// that cannot be opened leaves nothing at all, where CATFORM's dialogue
// leaves its empty work listing.

TEST(CommandLine, FailuresGiveStatusOneAMessageAndTheDialoguesFiles) {
  // Empty dialogueKeys means the starting files must be left exactly as they were. The entry sub/x
  // exists to make sub a folder. X.NEW is a listing whose converted name would be its own.
  struct Case {
    const char* name;
    const char* program;
    Files files;
    std::vector<std::string> arguments;
    std::string dialogueKeys;  // the same run as a dialogue; "" for none
    std::string errors;        // without the folder the run works in, named after it
  } cases[] = {
      // clang-format off
      {"a missing listing", "catform", {}, {"-t", "1", "NONE.BBS"}, "",
       "catform: File not found: NONE.BBS"},
      {"a missing listing", "namefit", {}, {"NONE.DIR"}, "NONE.DIR\r",
       "namefit: File not found: NONE.DIR"},
      {"a missing folder", "namefit", {}, {"no such folder/LIST.DIR"}, "",
       "namefit: Path not found: no such folder/LIST.DIR"},
      {"a folder as the listing", "catform", {{"sub/x", ""}}, {"-t", "2", "sub"}, "",
       "catform: Path/File access error: sub"},
      {"the listing is the converted listing", "namefit", {{"X.NEW", "A~B.TXT x\r\n"}},
       {"X.NEW"}, "X.NEW\r", "namefit: File already open: X.NEW"},
      {"a file name that gives no converted listing's name", "namefit",
       {{".hidden.dir", "A~B.TXT x\r\n"}}, {".hidden.dir"}, "",
       "namefit: Bad file name: .hidden.dir"},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + ": " + c.name);
    const CommandRun run = fromCommandLine(c.program, c.files, c.arguments);
    EXPECT_EQ(run.result.exitCode, 1);
    // The folder is known once the run has been made, so it is appended here: "namefit: File not
    // found: NONE.DIR (in FOLDER)" and a line feed, with FOLDER standing for the resolved scratch
    // directory.
    EXPECT_EQ(run.result.errors, c.errors + " (in " + run.directory + ")\n");
    EXPECT_EQ(run.result.output, "");
    // Where keys are given, the dialogue meets the same failure and its leftovers are the
    // expectation. afterDialogue checks for status 0 even then, so the dialogue reports the
    // failure and ends normally while the command line run ends with 1.
    const Files expected =
        c.dialogueKeys.empty() ? c.files : afterDialogue(c.program, c.files, c.dialogueKeys);
    EXPECT_EQ(run.files, expected);
  }
}

}  // namespace
}  // namespace bbs::testing
