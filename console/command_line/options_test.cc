/*
 * Tables of typed arguments are checked against the action, request and problem that
 * readCommandLine makes of them, and output folders against the path shownInOutputFolder gives for
 * a file in them. Each table row runs under its own trace label and with non-fatal checks, so a
 * failure names its row and the later rows still run. A reading yields one CommandLine, whose
 * request matters only when the action is Convert. The path checks fill in a request by hand and
 * so do not depend on the reader.
 */
#include "console/command_line/options.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/files/file_names.h"

namespace bbs {
namespace {

using Action = CommandLine::Action;

// What each command line reads as, for a program that takes a listing type
// and one that names a file after its listing (as the two programs do).
TEST(ReadCommandLine, EachLineReadsAsItsActionRequestOrProblem) {
  // The listing, type, folder and line feed columns count for Convert rows alone and are fillers
  // elsewhere. Some rows fix which rule wins: help is given although its listing comes without a
  // type, and options may follow the listing.
  const struct {
    const char* label;
    // Without the program's own name: an empty list is a command line with nothing typed after it.
    std::vector<std::string> arguments;
    // When false, a type is neither required nor accepted: "-" converts with type 0, and "-t1" is
    // an unknown option.
    bool takesType;
    Action action;
    const char* listing;
    int type;
    const char* folder;
    bool lineFeed;
    const char* problem;
  } cases[] = {
      {"nothing is the dialogue", {}, true, Action::Dialogue, "", 0, "", false, ""},
      {"help", {"-h", "LIST.BBS"}, true, Action::Help, "", 0, "", false, ""},
      {"version", {"--version"}, false, Action::Version, "", 0, "", false, ""},
      {"long type", {"--type=2", "LIST.BBS"}, true, Action::Convert, "LIST.BBS", 2, "", false, ""},
      {"short type apart", {"-t", "3", "L"}, true, Action::Convert, "L", 3, "", false, ""},
      {"options after the listing",
       {"L", "--lf", "-o", "out", "-t1"},
       true,
       Action::Convert,
       "L",
       1,
       "out",
       true,
       ""},
      {"dash dash lets a dash name through",
       {"-t1", "--", "-L"},
       true,
       Action::Convert,
       "-L",
       1,
       "",
       false,
       ""},
      {"standard input", {"-"}, false, Action::Convert, "-", 0, "", false, ""},
      {"type out of range",
       {"--type=4", "L"},
       true,
       Action::UsageError,
       "",
       0,
       "",
       false,
       "listing type '4' is not 1, 2 or 3"},
      {"type missing",
       {"L"},
       true,
       Action::UsageError,
       "",
       0,
       "",
       false,
       "no listing type: give --type=1, 2 or 3"},
      {"type refused where none is taken",
       {"-t1", "L"},
       false,
       Action::UsageError,
       "",
       0,
       "",
       false,
       "unknown option '-t'"},
      {"no listing", {"-t1"}, true, Action::UsageError, "", 0, "", false, "no listing named"},
      {"two listings",
       {"A", "B"},
       false,
       Action::UsageError,
       "",
       0,
       "",
       false,
       "one listing at a time: 'B' is one too many"},
      {"empty folder",
       {"-o", "", "L"},
       false,
       Action::UsageError,
       "",
       0,
       "",
       false,
       "the output folder is empty"},
      {"folder missing",
       {"L", "-o"},
       false,
       Action::UsageError,
       "",
       0,
       "",
       false,
       "option '-o' needs a folder"},
      {"unknown long option",
       {"--colour", "L"},
       false,
       Action::UsageError,
       "",
       0,
       "",
       false,
       "unknown option '--colour'"},
      {"a flag given a value",
       {"--lf=yes", "L"},
       false,
       Action::UsageError,
       "",
       0,
       "",
       false,
       "option '--lf' takes no value"},
      {"an abbreviated flag given a value",
       {"--ver=1", "L"},
       false,
       Action::UsageError,
       "",
       0,
       "",
       false,
       "option '--ver' takes no value"},
      {"a name for a named listing",
       {"--name=X.DIR", "X.DIR"},
       false,
       Action::UsageError,
       "",
       0,
       "",
       false,
       "--name is for a listing on standard input ('-')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The third argument is the opposite of the second, so a row stands for a program that takes a
    // type or for one that takes --name. The --name=X.DIR row is therefore refused because its
    // listing is not "-", and not as an unknown option.
    const CommandLine line = readCommandLine(c.arguments, c.takesType, !c.takesType);
    EXPECT_EQ(line.action, c.action);
    // Checked before the Convert test below, so that a row that succeeds must also leave the
    // problem empty.
    EXPECT_EQ(line.problem, c.problem);
    if (c.action != Action::Convert) continue;
    EXPECT_EQ(line.request.listing, c.listing);
    EXPECT_EQ(line.request.listingType, c.type);
    EXPECT_EQ(line.request.outputFolder, c.folder);
    EXPECT_EQ(line.request.lineFeedEndsLine, c.lineFeed);
  }
}

// A line is read afresh each time, whatever the one before it left behind.
TEST(ReadCommandLine, EachLineIsReadAfresh) {
  // The failing line goes first: its "-t" still waits for a value, which must not carry over into
  // the next reading.
  EXPECT_EQ(readCommandLine({"-t"}, true).action, Action::UsageError);
  const CommandLine again = readCommandLine({"-t", "2", "L"}, true);
  EXPECT_EQ(again.action, Action::Convert);
  EXPECT_EQ(again.request.listingType, 2);
  // The name is accepted here because the listing is "-".
  EXPECT_EQ(readCommandLine({"--name=N", "-"}, false, true).request.standardInputName, "N");
}

// The names of the files a run writes under -o, as the summary shows them.
TEST(ShownInOutputFolder, TheFolderAsTypedThenTheName) {
  // An empty folder gives the bare name, since a separator before it would make it a path from the
  // root. A folder that already ends in "/" gets no second separator, on either kind of system.
  const struct {
    const char* folder;
    const char* shown;
  } cases[] = {
      {"", "NEW.DIR"},
      // A separator of the system's where the folder ends in none.
      {"out", kSystemPathsHaveDrives ? "out\\NEW.DIR" : "out/NEW.DIR"},
      {"out/", "out/NEW.DIR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    ConversionRequest request;
    request.outputFolder = c.folder;
    EXPECT_EQ(shownInOutputFolder(request, "NEW.DIR"), c.shown);
  }
}

}  // namespace
}  // namespace bbs
