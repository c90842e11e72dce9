#include "catform/final_pass.h"

#include "catform/channels.h"
#include "console/base/ends.h"
#include "console/program/command.h"

namespace bbs::catform {

std::vector<FileName> filesWritten() { return {Text(kWorkListingName), Text(kDirListingName)}; }

bool keepsLine(std::string_view line) {
  // Blanks are common and apostrophes rare: find the pattern's tail,
  // 'System' in apostrophes, and then look for the blanks before it.
  constexpr std::size_t kBlanks = 2;
  constexpr std::string_view kTail = kDropPattern.substr(kBlanks);
  for (auto at = line.find(kTail, kBlanks); at != std::string_view::npos;
       at = line.find(kTail, at + 1)) {
    if (line.substr(at - kBlanks, kBlanks) == kDropPattern.substr(0, kBlanks)) {
      return false;
    }
  }
  return true;
}

void finishConversion(Console& console, ChannelTable& channels, DirListingCounts& counts) {
  // The display catches up with the screen at its own pace, and this pass
  // prints nothing for as long as it copies: show the last line number now.
  console.flush();
  channels.closeChannel(kWorkListingChannel);  // now complete
  channels.closeChannel(kListingChannel);
  channels.openForOutput(kDirListingChannel, Text(kDirListingName));
  channels.openWorkFileForInput(kWorkListingReadChannel, Text(kWorkListingName));
  // Each line is copied from where it lies in the work listing's block; a
  // line the block does not hold whole is gathered into one buffer.
  Text spare;
  while (!channels.atEnd(kWorkListingReadChannel)) {
    const std::string_view line = channels.readLineInPlace(kWorkListingReadChannel, spare);
    if (!keepsLine(line)) continue;
    channels.writeLinePieces(kDirListingChannel, {line});
    ++(line.starts_with("!>") ? counts.extendedLines : counts.entries);
  }
  channels.closeChannel(kWorkListingReadChannel);
  channels.closeChannel(kDirListingChannel);
  runCommand(textConcat("Del ", Text(kWorkListingName)), channels.files(), channels.folder(),
             console);
  console.printLine(Text(1, '\a'));
  console.printLine(" Finished Conversion");
  endProgram();
}

}  // namespace bbs::catform
