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
  // Each line is converted where it lies in the channel's block and its
  // DIR line written from its parts, so that a line costs no copy of its
  // own; a line the block does not hold whole is gathered into one buffer,
  // so that a long listing costs no allocation per line.
  Text spare;
  const Text label(kLineNumberLabel);
  while (!channels.atEnd(kListingChannel)) {
    const std::string_view line = channels.readLineInPlace(kListingChannel, spare);
    ++lineCounter;
    if (listingType == 1) {
      // Shown before the line is converted: the number of the line in hand.
      console.locate(22, 1);
      console.printText(label);
      console.printNumber(static_cast<float>(lineCounter));
    }
    const DirLineParts parts = dirLinePartsOf(line, listingType);
    if (parts.kind == DirLineKind::Entry) {
      channels.writeLinePieces(kWorkListingChannel,
                               {parts.name, parts.name, kSystemTag, parts.text});
    } else if (parts.kind == DirLineKind::Extended) {
      channels.writeLinePieces(kWorkListingChannel, {kExtendedPrefix, parts.text});
    }
  }
  finishConversion(console, channels, counts);
}

}  // namespace bbs::catform
