/*
 * Turns a program's arguments into one action and its exit status. programMain prepares the
 * standard streams first, reads the arguments into a CommandLine and passes it to runCommandLine.
 * That hands over to the dialogue, prints the requested text, reports a usage error or starts the
 * conversion.
 */
#include "console/command_line/command_line.h"

#include <cstdio>
#include <string>
#include <vector>

#include "console/command_line/conversion_run.h"
#include "console/command_line/messages.h"
#include "console/command_line/platform.h"
#include "console/program/program_end.h"
#include "console/program/program_main.h"
#include "console/program/standard_streams.h"
#include "console/program/system_console.h"

namespace bbs {
namespace {

constexpr int kUsageErrorStatus = 2;

/// programMain once the arguments are read: runs what the command line
/// asks and returns the exit status.
int runCommandLine(const CommandLine& line, const CommandLineProgram& program) {
  if (line.action == CommandLine::Action::Dialogue) {
    return runMain(program.moduleName, program.dialogue);
  }
  // Comes before the first write below, all of which report failure through their return value.
  reportClosedPipes();
  switch (line.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version: {
      const std::string text = line.action == CommandLine::Action::Help
                                   ? std::string(program.usage)
                                   : std::string(program.name) + " " + program.version + "\n";
      if (writeWhole(stdout, text)) return 0;
      // The cause is taken from errno while the argument is built; sayOnErrors then clears errno
      // for its own write.
      sayOnErrors(program.name, "standard output could not be written: " + writeFailureCause());
      return 1;
    }
    case CommandLine::Action::UsageError:
      sayOnErrors(program.name, line.problem);
      writeWhole(stderr, "Try '" + std::string(program.name) + " --help' for more information.\n");
      return kUsageErrorStatus;
    // Dialogue has already returned above; only Convert gets past the switch.
    case CommandLine::Action::Dialogue:
    case CommandLine::Action::Convert: break;
  }
  // Must outlive the conversion, which borrows its disk and channels by reference.
  ProgramStart start(NameSource::CommandLine);
  return runConversion(program, line.request, start);
}

}  // namespace

int programMain(int argc, char** argv, const CommandLineProgram& program) {
  prepareStandardStreams();
  std::vector<std::string> arguments = commandArguments(argc, argv);
  // Windows programs answer "/?" with their usage text.
  takeSystemHelpOption(arguments);
  // An empty list yields Dialogue; "--type=2 A.BBS" yields Convert with listingType 2 if the
  // program takes a type.
  const CommandLine line =
      readCommandLine(arguments, program.takesListingType, program.takesListingName);
  const int status = runCommandLine(line, program);
  keepOwnWindowOpen();
  return status;
}

}  // namespace bbs
