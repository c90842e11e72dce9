#include "console/command_line/options.h"

#include <getopt.h>

#include <string_view>

namespace bbs {
namespace {

/// The long options that have no short one.
constexpr int kVersionOption = 256;
constexpr int kLineFeedOption = 257;
constexpr int kNameOption = 258;

CommandLine usageError(std::string problem) {
  CommandLine line;
  line.action = CommandLine::Action::UsageError;
  line.problem = std::move(problem);
  return line;
}

/// True when the argument is a long option that takes no value (--help,
/// --version, --lf, or an abbreviation of one) given one all the same
/// ("--lf=yes").
bool isLongFlagGivenValue(const std::string& given) {
  const std::size_t equals = given.find('=');
  if (given.rfind("--", 0) != 0 || equals == std::string::npos || equals <= 2) return false;
  const std::string_view name = std::string_view(given).substr(0, equals);
  return std::string_view("--help").starts_with(name) ||
         std::string_view("--version").starts_with(name) ||
         std::string_view("--lf").starts_with(name);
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
        // getopt has moved past the option that lacks its argument.  Some
        // getopts (mingw-w64's) come here for a flag given a value, too.
        const std::string given = argv[optind - 1];
        if (isLongFlagGivenValue(given)) {
          return usageError("option '" + given.substr(0, given.find('=')) + "' takes no value");
        }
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
        if (isLong && isLongFlagGivenValue(given)) {
          return usageError("option '" + name + "' takes no value");
        }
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

}  // namespace bbs
