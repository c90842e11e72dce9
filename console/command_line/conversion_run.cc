#include "console/command_line/conversion_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/base/ends.h"
#include "console/base/stop_signals.h"
#include "console/command_line/messages.h"
#include "console/command_line/platform.h"
#include "console/command_line/standard_input_copy.h"
#include "console/files/file_names.h"
#include "console/files/line_ends.h"
#include "console/program/program_end.h"
#include "console/program/progress_line.h"
#include "console/program/standard_streams.h"

namespace bbs {
namespace {

/// The console of a conversion from the command line: nothing is shown and
/// nothing asked.  The flows ask nothing in this mode; a question would
/// find no keys, and ends as a break does when the keys run out.
class SilentConsole : public Console {
 public:
  void clearScreen() override {}
  void hideKeyLine() override {}
  void setColour(int, int, const CallSite&) override {}
  void locate(int, int, const CallSite&) override {}
  void printText(const Text&) override {}
  void printLine(const Text&) override {}
  void printNumber(float) override {}
  void tabTo(int) override {}
  Text inputText(const Text&) override { endOnBreak(); }
  void writeCharacters(const Text&) override {}
  void lineEnd() override {}
  bool isInteractive() const override { return false; }
  void waitForKey() override {}
  void flush() override {}
};

/// The listing's name on the progress line at most this long, so that the
/// line stays on one row of an 80-column terminal and can be redrawn in
/// place.
constexpr std::size_t kLongestShownListing = 60;

/// The text, or "..." and its end when it is longer than `longest`.
std::string shortened(const std::string& text, std::size_t longest) {
  if (text.size() <= longest) return text;
  return "..." + text.substr(text.size() - (longest - 3));
}

/// The warning of a listing whose lines end in a line feed alone, as read
/// so far: how many lines the DOS way made of those of --lf; at a failure
/// end, which came before the whole listing was read, only what it is.
std::string lineEndWarning(const Text& listing, const LineEndCount& count, bool whole) {
  std::string text = listing + ": ";
  if (!whole) return text + "lines end in a line feed alone; read with DOS line ends (use --lf)";
  if (count.lineFeedLines() == count.dosLines()) {
    // The one line feed alone is the listing's last byte: no lines became
    // one, but the last line holds it.
    return text + "the last line ends in a line feed alone; read with DOS line ends, " +
           "the line feed is part of the line (use --lf)";
  }
  return text + "lines end in a line feed alone; read with DOS line ends, " +
         countOf(count.lineFeedLines(), "line", "lines") + " became " +
         std::to_string(count.dosLines()) + " (use --lf)";
}

/// The listing's name as messages show it: as typed, or quoted when a
/// blank at either end (or nothing at all) would not be seen: "' '".
Text shownListingName(const Text& listing) {
  const bool blankAtAnEnd = listing.empty() || listing.front() == ' ' || listing.back() == ' ' ||
                            listing.front() == '\t' || listing.back() == '\t';
  return blankAtAnEnd ? "'" + listing + "'" : listing;
}

/// Sets the folder every file the run writes goes to, the output folder
/// (absolute), which must be there already, since a run makes no folders;
/// empty without one.  False, the problem said, when it is no folder.
bool findOutputDirectory(const char* programName, const ConversionRequest& request,
                         FileSystem& disk, const Text& here, Text* outputDirectory) {
  if (request.outputFolder.empty()) return true;
  const ResolvedName folder = resolveSystemPath(request.outputFolder, here);
  if (folder.kind != ResolvedName::Kind::File || !disk.isFolder(folder.path)) {
    sayOnErrors(programName, "Path not found: " + request.outputFolder + " (the output folder)");
    return false;
  }
  *outputDirectory = folder.path;
  return true;
}

/// False, the problem said, when the listing names a device: a device is
/// read through standard input, where the run copies what it gives; named
/// as the listing it would be waited on, or read for ever.
bool refuseDevice(const char* programName, const ConversionRequest& request, FileSystem& disk,
                  const Text& here) {
  if (request.listing == "-" || request.listing.empty()) return true;
  const ResolvedName listing = resolveSystemPath(request.listing, here);
  if (listing.kind == ResolvedName::Kind::File && disk.isDevice(listing.path)) {
    sayOnErrors(programName, "Path/File access error: " + shownListingName(request.listing) +
                                 " (a device; give '-' to read it on standard input)");
    return false;
  }
  return true;
}

/// Copies the whole of standard input into the copy; false, the problem
/// said (and a stop signal that came meanwhile passed on), when it could
/// not.
bool copyStandardInput(const char* programName, StandardInputCopy& standardInput) {
  // A closed standard input holds /dev/null: it would read as an empty
  // listing and replace the outputs with empty ones.
  if (standardDescriptorWasClosed(STDIN_FILENO)) {
    sayOnErrors(programName,
                "standard input could not be read: " + std::string(std::strerror(EBADF)));
    return false;
  }
  if (standardInput.make()) return true;
  const int cause = errno;
  standardInput.remove();
  if (stopSignalNoted() != 0) passOnStopSignal();
  if (standardInput.folderRefused()) {
    sayOnErrors(programName, "standard input could not be copied into " + standardInput.folder() +
                                 " (the folder for temporary files, $TMPDIR): " +
                                 std::string(std::strerror(cause)));
  } else {
    sayOnErrors(programName,
                "standard input could not be read: " + std::string(std::strerror(cause)));
  }
  return false;
}

}  // namespace

int runConversion(const CommandLineProgram& program, const ConversionRequest& asked,
                  ProgramStart& start) {
  FileSystem& disk = start.disk();
  SilentConsole console;
  // Every file goes to a folder the user named: the current folder, when
  // it is gone or cannot be reached, is none, and "/" is no stand-in.
  if (const int problem = disk.currentDirectoryProblem(); problem != 0) {
    sayOnErrors(program.name,
                "Path not found: the current folder (" + std::string(std::strerror(problem)) + ")");
    return 1;
  }
  const Text here = disk.currentDirectory();
  ConversionRequest request = asked;

  Text outputDirectory;
  if (!findOutputDirectory(program.name, request, disk, here, &outputDirectory) ||
      !refuseDevice(program.name, request, disk, here)) {
    return 1;
  }

  StandardInputCopy standardInput(disk, outputDirectory.empty() ? here : outputDirectory);
  if (request.listing == "-") {
    if (!copyStandardInput(program.name, standardInput)) return 1;
    request.listingFile = FileName::systemPath(standardInput.pathForChannels());
    request.listingFile.shownAs = "stdin";
    request.listingName =
        request.standardInputName.empty() ? Text("stdin") : request.standardInputName;
    request.besideListing = false;
  } else {
    // Under the output folder the channels take names from there: the
    // listing goes to them from here, made absolute (with its drive first
    // on Windows, as a typed path has it), and is still shown as typed.
    const ResolvedName listing = resolveSystemPath(request.listing, here);
    const bool elsewhere = !outputDirectory.empty() && listing.kind == ResolvedName::Kind::File;
    request.listingFile =
        FileName::systemPath(elsewhere ? libraryPath(listing.path) : request.listing);
    request.listingFile.shownAs = shownListingName(request.listing);
    request.listingName = request.listing;
    request.besideListing = outputDirectory.empty();
  }
  const Text listingPath = request.listing == "-"
                               ? standardInput.path()
                               : resolveSystemPath(request.listingFile.text, here).path;

  // A listing written on Unix is read as DOS reads it unless --lf says
  // otherwise; its line ends are counted as the run reads it (a pipe or a
  // FIFO gives its bytes once), and the user learns at the end what the
  // DOS way did to its lines.
  bool errorsLost = false;
  if (const long replaced = standardInput.replacedCharacters(); replaced > 0) {
    errorsLost |= !sayOnErrors(program.name, request.listingFile.shown() + ": " +
                                                 countOf(static_cast<std::uint64_t>(replaced),
                                                         "typed character", "typed characters") +
                                                 " with no code page 437 form became '?'");
  }
  LineEndCount lineEnds;
  const bool showProgress = isConsoleStream(stderr) && !standardDescriptorWasClosed(STDERR_FILENO);
  // The listing's readings, then each work file read back as one more:
  // the line moves on while NEW.DIR or the rename batch is written.
  const std::uint64_t listingBytes = showProgress ? disk.regularFileSize(listingPath) : 0;
  ProgressLine progress(
      std::string(program.name) + ": " +
          shortened(request.listingFile.shown(), kLongestShownListing),
      listingBytes * static_cast<std::uint64_t>(program.listingReadings + program.workFileReadings),
      [&errorsLost](std::string_view bytes) {
        // The run goes on without the line, but ends with status 1.
        if (!writeStandardText(stderr, bytes)) errorsLost = true;
      });

  // A failure names the folder of a file named without one: the listing
  // as typed is taken from here, every other file from the output folder
  // or here.
  // Standard input and the empty name lie in no folder.
  const bool listingInFolder = request.listing != "-" && !request.listing.empty();
  const std::string listingNote = listingInFolder ? folderNote(here) : "";
  const std::string outputNote = folderNote(outputDirectory.empty() ? here : outputDirectory);
  const Text listingShown = request.listingFile.shown();
  auto placeOf = [&](const std::string& file) -> std::string {
    if (file.empty() || file.front() == '/') return "";
    return file == listingShown ? listingNote : outputNote;
  };

  // Said once: before a failure's line, which may well come of it (a
  // listing read as one line too long), or at the end.
  bool lineEndsSaid = false;
  const auto sayLineEnds = [&](bool wholeListing) {
    if (lineEndsSaid || stopSignalNoted() != 0 || !lineEnds.hasLoneLineFeed()) return;
    lineEndsSaid = true;
    errorsLost |= !sayOnErrors(program.name,
                               lineEndWarning(request.listingFile.shown(), lineEnds, wholeListing));
  };
  const auto beforeFailure = [&] {
    progress.finish();
    sayLineEnds(false);
  };
  const CommandLineEnds ends{program.name, stderr, beforeFailure, placeOf};
  const bool checkLineEnds = !request.lineFeedEndsLine;
  std::uint64_t workFileRead = 0;     // bytes of the work file read back so far
  std::uint64_t workFileCounted = 0;  // the share of them counted on the line
  const auto countRead = [&](std::string_view bytes, ChannelTable::CountedReading reading,
                             std::uint64_t size) {
    if (reading != ChannelTable::CountedReading::WorkFileBack) {
      progress.advance(bytes.size());
      if (checkLineEnds && reading == ChannelTable::CountedReading::Listing) lineEnds.add(bytes);
      return;
    }
    // The work file's bytes spread over one listing's worth of the line.
    workFileRead += bytes.size();
    if (size == 0) return;
    const std::uint64_t share = static_cast<std::uint64_t>(
        static_cast<double>(listingBytes) * static_cast<double>(std::min(workFileRead, size)) /
        static_cast<double>(size));
    progress.advance(share - workFileCounted);
    workFileCounted = share;
  };
  const auto warn = [&](const Text& sentence) {
    if (!sayOnErrors(program.name, "warning: " + sentence)) errorsLost = true;
  };
  const ChannelRules rules{outputDirectory, request.lineFeedEndsLine, listingPath, countRead, warn};
  int status = start.runOnChannels(
      ends, rules, [&](ChannelTable& channels) { program.convert(request, console, channels); });
  progress.finish();
  sayLineEnds(status == 0);
  if (status == 0 && stopSignalNoted() == 0) {
    // The outputs are on disk; a caller that cannot read the summary must
    // still learn that it was lost.
    if (!writeWhole(stdout, shownOnOneLine(program.summary()) + "\n")) {
      sayOnErrors(program.name, "the summary could not be written: " + writeFailureCause());
      status = 1;
    }
  }
  if (std::ferror(stderr) != 0 || errorsLost) status = 1;
  // Before a stop signal ends the process, which runs no destructors.
  standardInput.remove();
  return status;
}

}  // namespace bbs
