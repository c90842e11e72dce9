#include "console/command_line/command_line.h"

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#endif

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "console/base/ends.h"
#include "console/base/stop_signals.h"
#include "console/files/file_names.h"
#include "console/files/line_ends.h"
#include "console/files/system_file_system.h"
#include "console/program_end.h"
#include "console/program_main.h"
#include "console/progress_line.h"
#include "console/standard_streams.h"
#include "console/system_console.h"
#ifdef _WIN32
#include "console/command_line/standard_input_win32.h"
#endif

namespace bbs {
namespace {

constexpr int kUsageErrorStatus = 2;

/// The long options that have no short one.
constexpr int kVersionOption = 256;
constexpr int kLineFeedOption = 257;
constexpr int kNameOption = 258;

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

CommandLine usageError(std::string problem) {
  CommandLine line;
  line.action = CommandLine::Action::UsageError;
  line.problem = std::move(problem);
  return line;
}

/// The path of a file as the C library and a typed path take it: on
/// Windows the drive of "/C:/BBS/FILES.BBS" comes first, "C:/BBS/FILES.BBS",
/// and a share is "//server/share/...".
std::string libraryPath(const Text& path) {
#ifdef _WIN32
  if (path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) &&
      path[2] == ':') {
    return path.substr(1);
  }
  const Text share = "/" + Text(kShareRoot);
  if (path.starts_with(share + "/")) return "/" + path.substr(share.size());
#endif
  return path;
}

/// The size of the listing at the resolved path (against the current
/// directory `here`) for the progress line; 0 when it has none to speak of
/// (a pipe, a device, a file that cannot be seen).
std::uint64_t listingSize(const Text& path, const Text& here) {
  std::error_code error;
  const std::filesystem::path file = hostPath(path, here);
  if (!std::filesystem::is_regular_file(file, error)) return 0;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  return error ? 0 : static_cast<std::uint64_t>(size);
}

/// True when the resolved path (against `here`) names a folder.
bool isFolder(const Text& path, const Text& here) {
  std::error_code error;
  return std::filesystem::is_directory(hostPath(path, here), error);
}

/// The listing's name on the progress line at most this long, so that the
/// line stays on one row of an 80-column terminal and can be redrawn in
/// place.
constexpr std::size_t kLongestShownListing = 60;

/// The text, or "..." and its end when it is longer than `longest`.
std::string shortened(const std::string& text, std::size_t longest) {
  if (text.size() <= longest) return text;
  return "..." + text.substr(text.size() - (longest - 3));
}

/// Writes all the bytes to the stream and flushes it; false when any of
/// it could not be written (a full disk, a closed pipe, a stream that was
/// closed when the program started), errno saying why.
bool writeWhole(std::FILE* stream, const std::string& bytes) {
  if (standardDescriptorWasClosed(::fileno(stream))) {
    // It holds /dev/null, which takes every byte and hands none on.
    errno = EBADF;
    return false;
  }
  errno = 0;
  // On a Windows console as its characters (standard_streams.h).
  return writeStandardText(stream, bytes) && std::ferror(stream) == 0;
}

/// A line "catform: ..." on standard error, on one line whatever names it
/// holds (shownOnOneLine); false when it could not be written.
bool sayOnErrors(const char* programName, const std::string& text) {
  return writeWhole(stderr, shownOnOneLine(std::string(programName) + ": " + text) + "\n");
}

/// What a failed write to standard output is reported with: the cause,
/// "No space left on device" when the system gives none.
std::string writeFailureCause() { return std::strerror(errno != 0 ? errno : ENOSPC); }

/// "1 line", "152 lines".
std::string countOf(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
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

/// The copy of standard input that a listing of "-" is read from, so that
/// the run can read it twice: a file of its own in the folder for
/// temporary files ($TMPDIR or /tmp) that has no name while it is used
/// (made without one, or unlinked at once), so that no end of the process,
/// a kill included, leaves it behind; the channels reach it through
/// /dev/fd.  On Windows it lies in the folder the run writes to, under a
/// name with the process's number, a file that goes when the process lets
/// go of it, and a console is read line by line (standard_input_win32.h);
/// removed when the copy goes.
class StandardInputCopy {
 public:
  explicit StandardInputCopy(Text outputFolder) : outputFolder_(std::move(outputFolder)) {}
  StandardInputCopy(const StandardInputCopy&) = delete;
  StandardInputCopy& operator=(const StandardInputCopy&) = delete;
  ~StandardInputCopy() { remove(); }

  /// Removes the copy, if there is one; later calls do nothing.
  void remove() {
#ifdef _WIN32
    file_.reset();
#else
    if (copy_ != -1) ::close(copy_);
    copy_ = -1;
#endif
    path_.clear();
  }

  /// True when the last make() failed because no copy could be made in
  /// the folder for temporary files (folder() names it); false when
  /// standard input could not be read or the copy could not be written.
  bool folderRefused() const { return folderRefused_; }

  /// The folder the copy is made in, as the user set it ($TMPDIR).
  const std::string& folder() const { return folder_; }

  /// Copies the whole of standard input; false, with errno saying why, when
  /// it cannot be read, the copy cannot be made or written, or a stop
  /// signal came while it was read (errno EINTR).
  bool make() {
    folderRefused_ = false;
#ifdef _WIN32
    path_ = outputFolder_ + "/BBS-STDIN-" + std::to_string(::_getpid()) + ".TMP";
    file_ = std::make_unique<StandardInputFile>(hostPath(path_, outputFolder_).wstring());
    if (!file_->isOpen()) {
      const int cause = errno;
      remove();
      errno = cause;
      return false;
    }
    return file_->copyStandardInput();
#else
    const char* folder = std::getenv("TMPDIR");
    folder_ = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    const int copy = makeNamelessFile(folder_);
    if (copy == -1) {
      folderRefused_ = true;
      return false;
    }
    copy_ = copy;
    path_ = "/dev/fd/" + std::to_string(copy);
    std::vector<char> block(ChannelTable::kLargeBlockSize);
    for (;;) {
      // A signal that came before the read would not interrupt it.
      if (stopSignalNoted() != 0) {
        errno = EINTR;
        return closeFailed(copy);
      }
      const ssize_t got = ::read(STDIN_FILENO, block.data(), block.size());
      if (got == 0) break;
      if (got < 0) {
        // A stop signal ends the wait for more; any other interruption
        // does not.
        if (errno == EINTR && stopSignalNoted() == 0) continue;
        return closeFailed(copy);
      }
      for (ssize_t put = 0; put < got;) {
        const ssize_t wrote =
            ::write(copy, block.data() + put, static_cast<std::size_t>(got - put));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return closeFailed(copy);
        put += wrote;
      }
    }
    // Where a file of /dev/fd shares this offset rather than opening the
    // file anew, it reads from the start.
    return ::lseek(copy, 0, SEEK_SET) == 0 || closeFailed(copy);
#endif
  }

  /// The copy's path, as the disk takes it.
  const Text& path() const { return path_; }

  /// How many characters typed at a Windows console had no code page 437
  /// form and became "?"; 0 elsewhere.
  long replacedCharacters() const {
#ifdef _WIN32
    return file_ ? file_->replacedCharacters() : 0;
#else
    return 0;
#endif
  }

  /// The copy's path as the channels are to be given it: on Windows its
  /// name alone, since it lies in the folder they take names from.
  Text pathForChannels() const {
#ifdef _WIN32
    return path_.substr(path_.rfind('/') + 1);
#else
    return path_;
#endif
  }

 private:
  /// Closes the copy after a failure, keeping the failure's errno.
  bool closeFailed(int copy) {
    const int cause = errno;
    ::close(copy);
    if (copy == copy_) copy_ = -1;
    path_.clear();
    errno = cause;
    return false;
  }

#ifndef _WIN32
  /// A new file in the folder, open for reading and writing, that no name
  /// leads to: made without one where the system can (O_TMPFILE), else
  /// unlinked as soon as it is made; -1 with errno saying why.
  static int makeNamelessFile(const std::string& folder) {
#ifdef O_TMPFILE
    const int nameless = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (nameless != -1) return nameless;
    // A file system without such files answers EOPNOTSUPP (or EISDIR on
    // an older kernel); any other refusal is the folder's.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
#endif
    std::string pattern = folder + "/bbs-stdin-XXXXXX";
    const int named = ::mkstemp(pattern.data());
    if (named == -1) return -1;
    ::unlink(pattern.c_str());
    ::fcntl(named, F_SETFD, FD_CLOEXEC);
    return named;
  }
#endif

  // Where the copy goes on Windows; unused elsewhere.
  [[maybe_unused]] Text outputFolder_;  // absolute
  Text path_;
#ifdef _WIN32
  std::unique_ptr<StandardInputFile> file_;  // the copy while it is held
#endif
  int copy_ = -1;  // the copy, open while it is used (POSIX)
  std::string folder_;
  bool folderRefused_ = false;
};

/// A file system over another whose current directory is the output
/// folder: every file named without a folder, every work file and the
/// folder's lock go there.  Everything else is the other's.
class OutputFolderFileSystem : public FileSystem {
 public:
  OutputFolderFileSystem(FileSystem& files, Text folder)
      : files_(files), folder_(std::move(folder)) {}

  Text currentDirectory() override { return folder_; }
  std::unique_ptr<DiskFile> openExisting(const Text& path, FailureCode* failure) override {
    return files_.openExisting(path, failure);
  }
  std::unique_ptr<DiskFile> openExistingNoFollow(const Text& path, FailureCode* failure) override {
    return files_.openExistingNoFollow(path, failure);
  }
  std::unique_ptr<DiskFile> createAfresh(const Text& path, FailureCode* failure) override {
    return files_.createAfresh(path, failure);
  }
  std::unique_ptr<DiskFile> createReplacement(const Text& path, FailureCode* failure) override {
    return files_.createReplacement(path, failure);
  }
  bool mayReplace(const Text& path, FailureCode* failure) override {
    return files_.mayReplace(path, failure);
  }
  std::vector<Text> removeLeftovers(const Text& directory) override {
    return files_.removeLeftovers(directory);
  }
  std::unique_ptr<CommitNote> noteCommit(const std::vector<ReplacementPaths>& outputs) override {
    return files_.noteCommit(outputs);
  }
  Text folderIdentity(const Text& directory) override { return files_.folderIdentity(directory); }
  bool sameFile(const Text& first, const Text& second) override {
    return files_.sameFile(first, second);
  }
  std::unique_ptr<FolderLock> lockFolder(const Text& directory, FailureCode* failure) override {
    return files_.lockFolder(directory, failure);
  }
  bool remove(const Text& path) override { return files_.remove(path); }

 private:
  FileSystem& files_;
  Text folder_;
};

/// The listing's name as messages show it: as typed, or quoted when a
/// blank at either end (or nothing at all) would not be seen: "' '".
Text shownListingName(const Text& listing) {
  const bool blankAtAnEnd = listing.empty() || listing.front() == ' ' || listing.back() == ' ' ||
                            listing.front() == '\t' || listing.back() == '\t';
  return blankAtAnEnd ? "'" + listing + "'" : listing;
}

/// " (in /srv/cd/disk12)": what follows a file named by a path relative to
/// the folder, so that a message read far from the run (under find
/// -execdir, in a log) says where the file is.  "" on Windows, where a
/// failure names the file as before.
std::string folderNote(const Text& folder) {
#ifdef _WIN32
  (void)folder;
  return "";
#else
  return " (in " + folder + ")";
#endif
}

/// Runs the conversion without a screen on the started run's disk (names
/// spelt as the command line gives them); returns the exit status.
int runConversion(const CommandLineProgram& program, const ConversionRequest& asked,
                  const StartedRun& run) {
  FileSystem& disk = run.disk();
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

  // Every file the run writes goes to the output folder, which must be
  // there already: a run makes no folders.
  Text outputDirectory;
  if (!request.outputFolder.empty()) {
    const ResolvedName folder = resolveSystemPath(request.outputFolder, here);
    if (folder.kind != ResolvedName::Kind::File || !isFolder(folder.path, here)) {
      sayOnErrors(program.name, "Path not found: " + request.outputFolder + " (the output folder)");
      return 1;
    }
    outputDirectory = folder.path;
  }

  // A device is read through standard input, where the run copies what it
  // gives: named as the listing it would be waited on, or read for ever.
  if (request.listing != "-" && !request.listing.empty()) {
    const ResolvedName listing = resolveSystemPath(request.listing, here);
    if (listing.kind == ResolvedName::Kind::File && disk.isDevice(listing.path)) {
      sayOnErrors(program.name, "Path/File access error: " + shownListingName(request.listing) +
                                    " (a device; give '-' to read it on standard input)");
      return 1;
    }
  }

  StandardInputCopy standardInput(outputDirectory.empty() ? here : outputDirectory);
  if (request.listing == "-") {
    // A closed standard input holds /dev/null: it would read as an empty
    // listing and replace the outputs with empty ones.
    if (standardDescriptorWasClosed(STDIN_FILENO)) {
      sayOnErrors(program.name,
                  "standard input could not be read: " + std::string(std::strerror(EBADF)));
      return 1;
    }
    if (!standardInput.make()) {
      const int cause = errno;
      standardInput.remove();
      if (stopSignalNoted() != 0) passOnStopSignal();
      if (standardInput.folderRefused()) {
        sayOnErrors(
            program.name,
            "standard input could not be copied into " + standardInput.folder() +
                " (the folder for temporary files, $TMPDIR): " + std::string(std::strerror(cause)));
      } else {
        sayOnErrors(program.name,
                    "standard input could not be read: " + std::string(std::strerror(cause)));
      }
      return 1;
    }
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
  const std::uint64_t listingBytes = showProgress ? listingSize(listingPath, here) : 0;
  ProgressLine progress(
      std::string(program.name) + ": " +
          shortened(request.listingFile.shown(), kLongestShownListing),
      listingBytes * static_cast<std::uint64_t>(program.listingReadings + program.workFileReadings),
      [&errorsLost](std::string_view bytes) {
        // The run goes on without the line, but ends with status 1.
        if (!writeStandardText(stderr, bytes)) errorsLost = true;
      });
  std::optional<OutputFolderFileSystem> outputFolder;
  FileSystem* underneath = &disk;
  if (!outputDirectory.empty()) underneath = &outputFolder.emplace(disk, outputDirectory);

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
  const ChannelRules rules{request.lineFeedEndsLine, listingPath, countRead, warn};
  int status = run.runOnChannels(
      console, *underneath, rules,
      [&](ChannelTable& channels) { program.convert(request, console, channels); }, &ends);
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

}  // namespace

Text shownInOutputFolder(const ConversionRequest& request, const Text& name) {
  if (request.outputFolder.empty()) return name;
  // The folder as typed, then a separator of the system's unless it ends
  // in one (or, on Windows, is a drive: "D:").
  const bool endsInSeparator =
      systemPathNameStart(request.outputFolder) == request.outputFolder.size();
  const char* separator = endsInSeparator ? "" : kSystemPathsHaveDrives ? "\\" : "/";
  return request.outputFolder + separator + name;
}

CommandLine readCommandLine(const std::vector<std::string>& arguments, bool takesListingType,
                            bool takesListingName) {
  if (arguments.empty()) return {};
  // getopt_long wants writable C strings, and a name in front.
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  static char programName[] = "program";
  argv.push_back(programName);
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size()) - 1;

  static const option kEveryOption[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersionOption},
      {"output-dir", required_argument, nullptr, 'o'},
      {"lf", no_argument, nullptr, kLineFeedOption},
      {"name", required_argument, nullptr, kNameOption},
      {"type", required_argument, nullptr, 't'},
  };
  // The program's own: --name and --type only for a program that takes
  // them.
  std::vector<option> longOptions;
  for (const option& each : kEveryOption) {
    if (each.val == kNameOption && !takesListingName) continue;
    if (each.val == 't' && !takesListingType) continue;
    longOptions.push_back(each);
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});
  // ":" first: a missing option argument comes back as ':' rather than as
  // a message of getopt's own; opterr = 0 keeps it silent for the rest.
  const char* shortOptions = takesListingType ? ":ho:t:" : ":ho:";
  optind = 0;  // a fresh scan of a fresh argv (glibc)
  opterr = 0;
  CommandLine line;
  line.action = CommandLine::Action::Convert;
  for (;;) {
    const int option = getopt_long(argc, argv.data(), shortOptions, longOptions.data(), nullptr);
    if (option == -1) break;
    switch (option) {
      case 'h': line.action = CommandLine::Action::Help; return line;
      case kVersionOption: line.action = CommandLine::Action::Version; return line;
      case 't': {
        const std::string type = optarg;
        if (type != "1" && type != "2" && type != "3") {
          return usageError("listing type '" + type + "' is not 1, 2 or 3");
        }
        line.request.listingType = type[0] - '0';
        break;
      }
      case 'o':
        if (*optarg == '\0') return usageError("the output folder is empty");
        line.request.outputFolder = optarg;
        break;
      case kLineFeedOption: line.request.lineFeedEndsLine = true; break;
      case kNameOption:
        if (*optarg == '\0') return usageError("the name for standard input is empty");
        line.request.standardInputName = optarg;
        break;
      case ':': {
        // getopt has moved past the option that lacks its argument.
        const std::string given = argv[optind - 1];
        if (optopt == 'o' || given.rfind("--o", 0) == 0) {
          return usageError("option '" + given + "' needs a folder");
        }
        if (optopt == kNameOption || given.rfind("--n", 0) == 0) {
          return usageError("option '" + given + "' needs a name");
        }
        return usageError("option '" + given + "' needs a listing type (1, 2 or 3)");
      }
      default: {
        // A long option getopt refused is behind it; a short one is named
        // by optopt.
        const std::string given = optind > 1 ? argv[optind - 1] : "";
        const std::string name = given.substr(0, given.find('='));
        const bool isLong = given.rfind("--", 0) == 0 && name.size() > 2;
        if (isLong && optopt == 0) return usageError("unknown option '" + name + "'");
        const bool isFlag = std::string_view("--help").starts_with(name) ||
                            std::string_view("--version").starts_with(name) ||
                            std::string_view("--lf").starts_with(name);
        if (isLong && isFlag) return usageError("option '" + name + "' takes no value");
        return usageError(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
      }
    }
  }
  const int operands = argc - optind;
  if (operands == 0) return usageError("no listing named");
  if (operands > 1)
    return usageError("one listing at a time: '" + std::string(argv[optind + 1]) +
                      "' is one too many");
  line.request.listing = argv[optind];
  if (takesListingType && line.request.listingType == 0) {
    return usageError("no listing type: give --type=1, 2 or 3");
  }
  if (!line.request.standardInputName.empty() && line.request.listing != "-") {
    return usageError("--name is for a listing on standard input ('-')");
  }
  return line;
}

namespace {

/// programMain once the arguments are read: runs what the command line
/// asks and returns the exit status.
int runCommandLine(const CommandLine& line, const CommandLineProgram& program) {
  if (line.action == CommandLine::Action::Dialogue) {
    return runMain(program.moduleName, program.dialogue);
  }
#ifndef _WIN32
  // A closed pipe makes a write fail, to be reported, instead of ending the
  // process without a word.
  ::signal(SIGPIPE, SIG_IGN);
#endif
  switch (line.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version: {
      const std::string text = line.action == CommandLine::Action::Help
                                   ? std::string(program.usage)
                                   : std::string(program.name) + " " + program.version + "\n";
      if (writeWhole(stdout, text)) return 0;
      sayOnErrors(program.name, "standard output could not be written: " + writeFailureCause());
      return 1;
    }
    case CommandLine::Action::UsageError:
      sayOnErrors(program.name, line.problem);
      writeWhole(stderr, "Try '" + std::string(program.name) + " --help' for more information.\n");
      return kUsageErrorStatus;
    case CommandLine::Action::Dialogue:
    case CommandLine::Action::Convert: break;
  }
  return runStartedProgram(program.moduleName, NameSource::CommandLine, [&](const StartedRun& run) {
    return runConversion(program, line.request, run);
  });
}

}  // namespace

int programMain(int argc, char** argv, const CommandLineProgram& program) {
  prepareStandardStreams();
  std::vector<std::string> arguments = commandArguments(argc, argv);
#ifdef _WIN32
  // Windows programs answer "/?" with their usage text.
  for (std::string& argument : arguments) {
    if (argument == "/?") argument = "--help";
  }
#endif
  const CommandLine line =
      readCommandLine(arguments, program.takesListingType, program.takesListingName);
  const int status = runCommandLine(line, program);
  keepOwnWindowOpen();
  return status;
}

}  // namespace bbs
