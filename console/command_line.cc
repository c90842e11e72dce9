#include "console/command_line.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "console/base/ends.h"
#include "console/base/stop_signals.h"
#include "console/files/file_names.h"
#include "console/files/system_file_system.h"
#include "console/program_end.h"
#include "console/program_main.h"
#include "console/progress_line.h"
#include "console/standard_streams.h"
#include "console/system_console.h"

namespace bbs {
namespace {

constexpr int kUsageErrorStatus = 2;

/// The long option that has no short one.
constexpr int kVersionOption = 256;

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

/// The size of the listing for the progress line; 0 when it has none to
/// speak of (a pipe, a device, a file that cannot be seen).
std::uint64_t listingSize(const Text& path, const Text& currentDirectory) {
  std::error_code error;
  const std::filesystem::path file = hostPath(path, currentDirectory);
  if (!std::filesystem::is_regular_file(file, error)) return 0;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  return error ? 0 : static_cast<std::uint64_t>(size);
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

/// Runs the conversion without a screen; returns the exit status.
int runConversion(const CommandLineProgram& program,
                  const ConversionRequest& request) {
  reserveStandardDescriptors();
  watchStopSignals();
  SilentConsole console;
#ifdef _WIN32
  SystemFileSystem disk(true);  // the paths come as typed, in UTF-8
#else
  SystemFileSystem disk;
#endif
  const Text currentDirectory = disk.currentDirectory();
  const Text listingPath = resolveSystemPath(request.listing, currentDirectory).path;
  const bool showProgress = isConsoleStream(stderr);
  ProgressLine progress(
      std::string(program.name) + ": " + shortened(request.listing, kLongestShownListing),
      showProgress ? listingSize(listingPath, currentDirectory) *
                         static_cast<std::uint64_t>(program.listingReadings)
                   : 0,
      [](std::string_view bytes) {
        // The line is a courtesy: a write that fails changes nothing.
        writeStandardText(stderr, bytes);
      });
  ProgressFileSystem files(disk, listingPath, progress);
  int status = 0;
  {
    ChannelTable channels(files);
    const CommandLineEnds ends{program.name, stderr, [&] { progress.finish(); }};
    status = runProgram(program.moduleName, console, channels,
                        [&] { program.convert(request, console, channels); }, &ends);
  }
  progress.finish();
  if (status == 0 && stopSignalNoted() == 0) {
    writeStandardText(stdout, program.summary() + "\n");
  }
  passOnStopSignal();
  return status;
}

}  // namespace

CommandLine readCommandLine(const std::vector<std::string>& arguments,
                            bool takesListingType) {
  if (arguments.empty()) return {};
  // getopt_long wants writable C strings, and a name in front.
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  static char programName[] = "program";
  argv.push_back(programName);
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size()) - 1;

  static const option kOptions[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersionOption},
      {"type", required_argument, nullptr, 't'},
      {nullptr, 0, nullptr, 0},
  };
  static const option kOptionsWithoutType[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersionOption},
      {nullptr, 0, nullptr, 0},
  };
  // ":" first: a missing option argument comes back as ':' rather than as
  // a message of getopt's own; opterr = 0 keeps it silent for the rest.
  const char* shortOptions = takesListingType ? ":ht:" : ":h";
  const option* longOptions = takesListingType ? kOptions : kOptionsWithoutType;
  optind = 0;  // a fresh scan of a fresh argv (glibc)
  opterr = 0;
  CommandLine line;
  line.action = CommandLine::Action::Convert;
  for (;;) {
    const int option = getopt_long(argc, argv.data(), shortOptions, longOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 'h':
        line.action = CommandLine::Action::Help;
        return line;
      case kVersionOption:
        line.action = CommandLine::Action::Version;
        return line;
      case 't': {
        const std::string type = optarg;
        if (type != "1" && type != "2" && type != "3") {
          return usageError("listing type '" + type + "' is not 1, 2 or 3");
        }
        line.request.listingType = type[0] - '0';
        break;
      }
      case ':':
        // getopt has moved past the option that lacks its argument.
        return usageError(std::string("option '") + argv[optind - 1] +
                          "' needs a listing type (1, 2 or 3)");
      default: {
        // A long option getopt refused is behind it; a short one is named
        // by optopt.
        const std::string given = optind > 1 ? argv[optind - 1] : "";
        const std::string name = given.substr(0, given.find('='));
        const bool isLong = given.rfind("--", 0) == 0 && name.size() > 2;
        if (isLong && optopt == 0) return usageError("unknown option '" + name + "'");
        const bool isFlag = std::string_view("--help").starts_with(name) ||
                            std::string_view("--version").starts_with(name);
        if (isLong && isFlag) return usageError("option '" + name + "' takes no value");
        return usageError(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
      }
    }
  }
  const int operands = argc - optind;
  if (operands == 0) return usageError("no listing named");
  if (operands > 1) return usageError("one listing at a time: '" + std::string(argv[optind + 1]) + "' is one too many");
  line.request.listing = argv[optind];
  if (takesListingType && line.request.listingType == 0) {
    return usageError("no listing type: give --type=1, 2 or 3");
  }
  return line;
}

int programMain(int argc, char** argv, const CommandLineProgram& program) {
  prepareStandardStreams();
  std::vector<std::string> arguments = commandArguments(argc, argv);
#ifdef _WIN32
  // Windows programs answer "/?" with their usage text.
  for (std::string& argument : arguments) {
    if (argument == "/?") argument = "--help";
  }
#endif
  const CommandLine line = readCommandLine(arguments, program.takesListingType);
  const int status = [&] {
    switch (line.action) {
      case CommandLine::Action::Dialogue:
        return runMain(program.moduleName, program.dialogue);
      case CommandLine::Action::Help:
        return writeStandardText(stdout, program.usage) ? 0 : 1;
      case CommandLine::Action::Version:
        return writeStandardText(stdout,
                                 std::string(program.name) + " " + program.version + "\n")
                   ? 0
                   : 1;
      case CommandLine::Action::UsageError:
        writeStandardText(stderr, std::string(program.name) + ": " + line.problem + "\nTry '" +
                                      program.name + " --help' for more information.\n");
        return kUsageErrorStatus;
      case CommandLine::Action::Convert:
        break;
    }
    return runConversion(program, line.request);
  }();
  keepOwnWindowOpen();
  return status;
}

}  // namespace bbs
