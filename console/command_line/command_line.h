// The command line of both programs.  Without arguments a program runs its
// dialogue, exactly as it always does.  With arguments:
//
//   catform --help | -h          the usage text on standard output, exit 0
//   catform --version            "catform 1.01", exit 0
//   catform --type=N LISTING     (also -t N, --type N; N is 1, 2 or 3)
//   namefit LISTING
//
// The last two run the same conversion as the dialogue with those replies,
// the same files byte for byte, but without a screen: LISTING is a path of
// the system taken as it is, nothing is asked, standard output gets only a
// one-line summary at the end, and standard error a progress line when it
// is a terminal.  With them:
//
//   -o DIR, --output-dir=DIR   every file the run writes goes to DIR, an
//                              existing folder, and not beside the listing
//                              or to the current directory
//   --lf                       a line feed alone ends a line of the listing
//   --name=NAME                the name the listing on standard input goes
//                              by (namefit: NAME.NEW), for a LISTING of "-"
//
// A LISTING of "-" is standard input, kept in a work copy for the run and
// named "stdin" in messages.  A listing that holds a line feed without a
// carriage return before it, read without --lf, gets a warning on standard
// error that says how many lines --lf would give.  Exit status 0 after the
// regular end, 1 after a failure ("catform: File not found: NONE.BBS" on
// standard error, with " (in FOLDER)" after a file named by a path
// relative to FOLDER) or when standard output or standard error could not
// be written, 2 for a usage error (a one-line hint and "Try 'catform --help'
// for more information.").  "--" ends the options; options and the operand
// may come in any order.
#pragma once

#include <functional>

#include "console/base/text.h"
#include "console/command_line/options.h"
#include "console/program/console.h"
#include "console/files/text_channel.h"

namespace bbs {

/// What a program's main() gives programMain.
struct CommandLineProgram {
  /// The name in messages, the usage text and the version ("catform").
  const char* name;
  /// The 8-character name of the dialogue's failure report ("CATFORM ").
  const char* moduleName;
  /// The text of --help.
  const char* usage;
  /// The version --version shows after the name.
  const char* version;
  /// True when the conversion needs a listing type (--type).
  bool takesListingType;
  /// True when a file is named after the listing, so that a listing on
  /// standard input may be given a name (--name).
  bool takesListingName = false;
  /// How often the conversion reads the listing through, for the progress
  /// line's percentage.
  int listingReadings = 1;
  /// How many work files the conversion writes and then reads back (each
  /// counted on the progress line as one more reading of the listing).
  int workFileReadings = 0;
  /// The dialogue; it ends only through one of the program ends.
  std::function<void(Console&, ChannelTable&)> dialogue;
  /// The conversion of the requested listing; it ends as the dialogue does.
  std::function<void(const ConversionRequest&, Console&, ChannelTable&)> convert;
  /// The summary line printed after the conversion's regular end.
  std::function<Text()> summary;
};

/// The whole process for the command line: reads it, then runs the
/// dialogue (through runMain), prints the usage text or the version, runs
/// the conversion, or reports a usage error.  Returns the exit status.
int programMain(int argc, char** argv, const CommandLineProgram& program);

}  // namespace bbs
