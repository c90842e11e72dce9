// The command line's options as read: what the program is asked to do,
// and for a conversion, with what (command_line.h shows the whole line).
#pragma once

#include <string>
#include <vector>

#include "console/base/text.h"
#include "console/files/file_names.h"

namespace bbs {

/// What a conversion from the command line is asked to do.
struct ConversionRequest {
  /// The listing as typed, a path of the system taken as it is; "-" for
  /// standard input.
  Text listing;
  /// The listing type, 1 to 3, for a program that takes one; 0 otherwise.
  int listingType = 0;
  /// The folder every file written goes to (-o), as typed; empty for the
  /// usual places.
  Text outputFolder;
  /// The name the listing on standard input goes by (--name); empty for
  /// "stdin".
  Text standardInputName;
  /// True with --lf: a line feed alone ends a line of the listing.
  bool lineFeedEndsLine = false;

  // Set by programMain before the conversion runs:
  /// The file the channels open for the listing, shown in messages as the
  /// user named it.
  FileName listingFile = FileName::systemPath("");
  /// The listing's name for the files named after it: the path as typed,
  /// or for standard input the name given by --name or "stdin".
  Text listingName;
  /// True when the files named after the listing go beside it; false when
  /// they go to the output folder or the listing is standard input.
  bool besideListing = true;
};

/// The name of a file the run writes (named without a folder) as the user
/// finds it from the current directory: under -o, the output folder as
/// typed and the name ("out/NEW.DIR"); otherwise the name itself.
Text shownInOutputFolder(const ConversionRequest& request, const Text& name);

/// A command line, read.
struct CommandLine {
  enum class Action { Dialogue, Help, Version, Convert, UsageError };
  Action action = Action::Dialogue;
  /// For Convert.
  ConversionRequest request;
  /// For UsageError: what is wrong, one line without the program's name.
  std::string problem;
};

/// Reads the arguments that follow the program's name.  No argument at all
/// is the dialogue; a program that takes a listing type needs one with its
/// listing, any other program refuses the option; --name is refused
/// likewise by a program that names no file after its listing.
CommandLine readCommandLine(const std::vector<std::string>& arguments, bool takesListingType,
                            bool takesListingName = false);

}  // namespace bbs
