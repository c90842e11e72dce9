// The rename batch "Rname.bat", NAMEFIT's last phase.  For every change-list
// entry whose names differ, in listing order, the lines that rename the file
// only when it is there and its new name is free, behind the batch's
// preamble (both in batch_lines.h).  No line deletes or replaces a file, and
// a second run does nothing.  The batch has no other lines; when no name
// changed it is empty.
//
// Every entry whose names a file can bear also goes to the rename script
// "Rname.sh" (rename_script.h), for a POSIX shell.
//
// An entry whose names are not both DOS short names that either interpreter
// reads as they are (dos_names.h), or that got no unique name, is left out
// of the batch, counted, and written with its reason to "Rname.txt" beside
// it (empty when nothing was left out); the reason ends in "; RNAME.SH
// renames it" when the script holds the entry.
#pragma once

#include "console/base/text.h"
#include "console/program/console.h"
#include "console/files/text_channel.h"
#include "namefit/conversion_state.h"

namespace bbs::namefit {

/// The name under which the batch is written.
inline constexpr const char* kRenameBatchName = "Rname.bat";

/// Writes one entry to the batch on channel 2 and the script on channel 4,
/// or, where it cannot stand in the batch, to the report on channel 3,
/// counting it in entriesLeftOut; an empty new name means that no unique
/// name was free.  Channel failures end the program through raiseFailure.
void writeRenameCommands(ChannelTable& channels, ConversionState& state, const Text& oldName,
                         const Text& newName);

/// Reads the change list back, writes "Rname.bat", "Rname.sh" and
/// "Rname.txt" with the progress block on row 18, closes every channel,
/// deletes the change list, shows "Directory Processed ........." on row
/// 20 and the names made unique and the entries left out on rows 21 and
/// 22, and ends the program; it never returns.  Called with every channel
/// closed.  A failure to open, read or write ends the program with the
/// failure report and leaves the change list on disk.
[[noreturn]] void writeRenameBatch(ConversionState& state, Console& console,
                                   ChannelTable& channels);

}  // namespace bbs::namefit
