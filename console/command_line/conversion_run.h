// The conversion from the command line: the listing and the output folder
// checked, standard input copied, the run without a screen on the
// channels, its progress line and warnings on standard error, and its
// summary on standard output.
#pragma once

#include "console/command_line/command_line.h"
#include "console/command_line/options.h"
#include "console/program/program_main.h"

namespace bbs {

/// Runs the conversion without a screen on the start-up's disk (names
/// spelt as the command line gives them); returns the exit status.
int runConversion(const CommandLineProgram& program, const ConversionRequest& asked,
                  ProgramStart& start);

}  // namespace bbs
