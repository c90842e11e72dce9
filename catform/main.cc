// CATFORM: converts a FILES.BBS listing into the TBBS DIR listing NEW.DIR in
// the current directory.  Without arguments the operator answers its
// prompts (exit code 0 after every end; 1 only when there is no console to
// run on, or a terminal or console of fewer than 80 columns or 24 rows,
// before any file is touched); with a listing and its type
// it converts without a screen (console/command_line/command_line.h).
#include "catform/program.h"
#include "console/command_line/command_line.h"

namespace {

constexpr const char* kUsage =
    "Usage: catform                        the dialogue, on an 80x25 or 80x24 screen\n"
    "  or:  catform [OPTION]... --type=N LISTING   the conversion alone\n"
    "Convert the FILES.BBS listing LISTING into the TBBS DIR listing NEW.DIR.\n"
    "\n"
    "  -t, --type=N          the layout of the listing's lines:\n"
    "                          1  name, size, date, description\n"
    "                          2  name, [0], description\n"
    "                          3  name, description\n"
    "  -o, --output-dir=DIR  write every file to DIR, an existing folder\n"
    "      --lf              a line feed alone ends a line of LISTING\n"
    "  -h, --help            show this text and exit\n"
    "      --version         show the version and exit\n"
    "      --                end of options: a LISTING that begins with - follows\n"
    "\n"
    "LISTING is a path, taken as it is; \"-\" is standard input.  Written in\n"
    "the current directory (or DIR): NEW.DIR (replaced), and the work listing\n"
    "TEMP.$$$, deleted at the end.  Standard output gets one line: what\n"
    "NEW.DIR holds.\n"
    "\n"
    "Exit status: 0 done; 1 a failure, said on standard error (what was\n"
    "written before it stays on disk); 2 a usage error.\n";

}  // namespace

int main(int argc, char** argv) {
  bbs::catform::DirListingCounts counts;
  bbs::Text dirListing;
  // Converts the requested listing, counting what it writes for the
  // summary; it ends as the dialogue does.
  const auto convert = [&](const bbs::ConversionRequest& request, bbs::Console& console,
                           bbs::ChannelTable& channels) {
    // The summary names NEW.DIR as the user finds it, as NAMEFIT's names
    // its converted listing.
    dirListing = bbs::shownInOutputFolder(request, "NEW.DIR");
    bbs::catform::convertListingFile(request.listingFile, request.listingType, counts, console,
                                     channels);
  };
  bbs::CommandLineProgram program{
      .name = "catform",
      .moduleName = "CATFORM ",
      .usage = kUsage,
      .version = BBS_VERSION,
      .takesListingType = true,
      .listingReadings = 1,
      // TEMP.$$$, read back for NEW.DIR.
      .workFileReadings = 1,
      .dialogue = bbs::catform::runDialogue,
      .convert = convert,
      .summary = [&] { return bbs::catform::summaryLine(counts, dirListing); },
  };
  return bbs::programMain(argc, argv, program);
}
