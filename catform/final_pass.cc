#include "catform/final_pass.h"

#include "console/command.h"
#include "console/program_end.h"

namespace bbs::catform {

namespace {

constexpr int inputChannel = 1;
constexpr int outputChannel = 2;

}  // namespace

bool keepsLine(std::string_view line) {
  return line.find(dropPattern) == std::string_view::npos;
}

void finishConversion(Console& console, ChannelTable& channels) {
  channels.closeChannel(outputChannel);  // the work listing, now complete
  channels.closeChannel(inputChannel);   // the FILES.BBS listing
  channels.openForOutput(outputChannel, Text(dirListingName));
  channels.openForInput(inputChannel, Text(workListingName));
  while (!channels.atEnd(inputChannel)) {
    const Text line = channels.readLine(inputChannel);
    if (keepsLine(line)) channels.writeLine(outputChannel, line);
  }
  channels.closeChannel(inputChannel);
  channels.closeChannel(outputChannel);
  runCommand("Del temp.$$$", channels.files(), console);
  console.printLine(Text(1, '\a'));
  console.printLine(" Finished Conversion");
  endProgram();
}

}  // namespace bbs::catform
