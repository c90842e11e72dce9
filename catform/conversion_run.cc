#include "catform/conversion_run.h"

#include "catform/channels.h"
#include "catform/final_pass.h"
#include "catform/line_conversion.h"

namespace bbs::catform {

namespace {

/// What listing type 1 shows on row 22 before the number of the line.
constexpr std::string_view kLineNumberLabel = "Currently Converting Line Number  :";

}  // namespace

void runConversion(int listingType, Console& console, ChannelTable& channels,
                   DirListingCounts& counts) {
  long lineCounter = 0;
  // One buffer for every listing line and one for every DIR line, so that
  // a long listing costs no allocation per line once the longest line has
  // been seen.
  Text line;
  Text dirLine;
  const Text label(kLineNumberLabel);
  while (!channels.atEnd(kListingChannel)) {
    channels.readLine(kListingChannel, line);
    ++lineCounter;
    if (listingType == 1) {
      // Shown before the line is converted: the number of the line in hand.
      console.locate(22, 1);
      console.printText(label);
      console.printNumber(static_cast<float>(lineCounter));
    }
    if (convertLine(line, listingType, dirLine) != DirLineKind::None) {
      // One write of the whole line gives the same bytes as writing its
      // pieces (name, name, tag, description) one after the other.
      channels.writeLine(kWorkListingChannel, dirLine);
    }
  }
  finishConversion(console, channels, counts);
}

}  // namespace bbs::catform
