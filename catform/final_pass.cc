#include "catform/final_pass.h"

#include "catform/channels.h"
#include "console/command.h"
#include "console/base/ends.h"

namespace bbs::catform {

std::vector<FileName> filesWritten() {
  return {Text(workListingName), Text(dirListingName)};
}

bool keepsLine(std::string_view line) {
  // Blanks are common and apostrophes rare: find the pattern's tail,
  // 'System' in apostrophes, and then look for the blanks before it.
  constexpr std::size_t blanks = 2;
  constexpr std::string_view tail = dropPattern.substr(blanks);
  for (auto at = line.find(tail, blanks); at != std::string_view::npos;
       at = line.find(tail, at + 1)) {
    if (line.substr(at - blanks, blanks) == dropPattern.substr(0, blanks)) {
      return false;
    }
  }
  return true;
}

void finishConversion(Console& console, ChannelTable& channels,
                      DirListingCounts& counts) {
  // The display catches up with the screen at its own pace, and this pass
  // prints nothing for as long as it copies: show the last line number now.
  console.flush();
  channels.closeChannel(workListingChannel);  // now complete
  channels.closeChannel(listingChannel);
  channels.openForOutput(dirListingChannel, Text(dirListingName));
  channels.openWorkFileForInput(workListingReadChannel, Text(workListingName));
  Text line;  // one buffer for every line of the work listing
  while (!channels.atEnd(workListingReadChannel)) {
    channels.readLine(workListingReadChannel, line);
    if (!keepsLine(line)) continue;
    channels.writeLine(dirListingChannel, line);
    ++(line.starts_with("!>") ? counts.extendedLines : counts.entries);
  }
  channels.closeChannel(workListingReadChannel);
  channels.closeChannel(dirListingChannel);
  runCommand(textConcat("Del ", Text(workListingName)), channels.files(), console);
  console.printLine(Text(1, '\a'));
  console.printLine(" Finished Conversion");
  endProgram();
}

}  // namespace bbs::catform
