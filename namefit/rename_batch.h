// The rename batch "Rname.bat", NAMEFIT's last phase.  For every change-list
// entry whose names differ, in listing order, two lines:
//   "del " and the new name
//   "Rename " and the old name, blanks up to the next 14-column zone (the
//   new name then starts at column 15 or 29), and the new name.
// The batch has no other lines; when no name changed it is empty.
#pragma once

#include "console/console.h"
#include "console/text.h"
#include "console/text_channel.h"
#include "namefit/conversion_state.h"

namespace bbs::namefit {

/// The channel the batch is written on.
inline constexpr int kRenameBatchChannel = 2;

/// Writes one entry's "del" and "Rename" lines to the batch on channel 2;
/// channel failures end the program through raiseFailure.
void writeRenameCommands(ChannelTable& channels, const Text& oldName,
                         const Text& newName);

/// Reads the change list back, writes "Rname.bat" with the progress block on
/// row 18, closes every channel, deletes the change list, shows "Directory
/// Processed ........." on row 20 and ends the program; it never returns.
/// Called with every channel closed.  A failure to open, read or write ends
/// the program with the failure report and leaves the change list on disk.
[[noreturn]] void writeRenameBatch(ConversionState& state, Console& console,
                                   ChannelTable& channels);

}  // namespace bbs::namefit
