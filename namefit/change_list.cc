#include "namefit/change_list.h"

namespace bbs::namefit {

namespace {

/// The old name's zone: columns 1 to 14.
constexpr long kOldNameZone = 14;

}  // namespace

void writeChangeEntry(ChannelTable& channels, const Text& oldName, const Text& newName) {
  channels.writeZoned(kChangeListChannel, oldName);
  // A line read back takes a carriage return right after a line feed as
  // part of the line, so a new name ending in a line feed (a listing whose
  // lines end in line feeds alone gives such names) would swallow the line
  // end and run into the next entry: a blank after it keeps the line end.
  if (!newName.empty() && newName.back() == '\n') {
    channels.writeText(kChangeListChannel, newName);
    channels.writeLine(kChangeListChannel, " ");
    return;
  }
  channels.writeLine(kChangeListChannel, newName);
}

ChangeEntry parseChangeEntry(const Text& entryLine) {
  // A name holds no blank, and the zone blanks always reach at least to
  // column 14 (more when a name holds control characters, which do not
  // count as columns), so column 15 lies past the old name and no later
  // than the new one.
  return ChangeEntry{
      textTrimRight(textLeft(entryLine, kOldNameZone)),
      textTrimRight(textTrimLeft(textMid(entryLine, kOldNameZone + 1))),
  };
}

}  // namespace bbs::namefit
