// NAMEFIT: folds the file names of a TBBS DIR listing toward ISO-9660 form
// and writes the converted listing, the rename batch "Rname.bat" and the
// rename script "Rname.sh".
// Without arguments the operator answers its prompt (exit code 0 after
// every end; 1 only when there is no console to run on, or a terminal or
// console of fewer than 80 columns or 24 rows, before any file is touched);
// with a listing it converts without a screen
// (console/command_line/command_line.h).
#include <memory>

#include "console/command_line/command_line.h"
#include "namefit/program.h"

namespace {

constexpr const char* kUsage =
    "Usage: namefit                        the dialogue, on an 80x25 or 80x24 screen\n"
    "  or:  namefit [OPTION]... LISTING    the conversion alone\n"
    "Fold the file names of the TBBS DIR listing LISTING toward ISO-9660 form\n"
    "and write the renames that give the listed files their new names.\n"
    "\n"
    "  -o, --output-dir=DIR  write every file to DIR, an existing folder\n"
    "      --lf              a line feed alone ends a line of LISTING\n"
    "      --name=NAME       the name that the listing on standard input (\"-\")\n"
    "                        goes by: it names NAME.NEW as LISTING would\n"
    "  -h, --help            show this text and exit\n"
    "      --version         show the version and exit\n"
    "      --                end of options: a LISTING that begins with - follows\n"
    "\n"
    "LISTING is a path, taken as it is; \"-\" is standard input.  Written:\n"
    "  NAME.NEW    the converted listing, beside LISTING (NAME: the part of\n"
    "              LISTING's file name before its first \".\", upper-cased);\n"
    "              in DIR with -o; STDIN.NEW for standard input\n"
    "  RNAME.BAT   the renames, a DOS batch, in the current directory (or DIR)\n"
    "  RNAME.SH    the renames, a POSIX sh script (sh RNAME.SH -h), likewise\n"
    "  RNAME.TXT   the renames left out of them, and why, likewise\n"
    "  CHANGE.TMP  the work file, likewise, deleted at the end\n"
    "Standard output gets one line: what was converted.\n"
    "\n"
    "Exit status: 0 done; 1 a failure, said on standard error (what was\n"
    "written before it stays on disk); 2 a usage error.\n";

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<bbs::namefit::ConversionState> state;
  bbs::Text convertedListing;
  // Converts the requested listing and keeps the name the summary gives
  // the converted listing; it ends as the dialogue does.
  const auto convert = [&](const bbs::ConversionRequest& request, bbs::Console& console,
                           bbs::ChannelTable& channels) {
    state = std::make_unique<bbs::namefit::ConversionState>();
    const bbs::Text converted =
        bbs::namefit::convertedListingFor(request.listingName, request.besideListing);
    // The summary names the converted listing as the user finds it.
    convertedListing = bbs::shownInOutputFolder(request, converted);
    bbs::namefit::convertListingFile(request.listingFile, request.listingName, converted, *state,
                                     console, channels);
  };
  bbs::CommandLineProgram program{
      .name = "namefit",
      .moduleName = "NAMEFIT ",
      .usage = kUsage,
      .version = BBS_VERSION,
      .takesListingType = false,
      .takesListingName = true,
      // Once to claim the names the fold leaves alone, once to convert.
      .listingReadings = 2,
      // CHANGE.TMP, read back for the rename batch.
      .workFileReadings = 1,
      .dialogue = bbs::namefit::runDialogue,
      .convert = convert,
      .summary = [&] { return bbs::namefit::summaryLine(*state, convertedListing); },
  };
  return bbs::programMain(argc, argv, program);
}
