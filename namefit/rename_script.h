// The rename script "Rname.sh": the renames of the rename batch for a POSIX
// shell (dash, bash, busybox sh, posh, macOS's sh), run as "sh RNAME.SH" in
// the folder of the listed files.  Its second line reads its own last line
// and ends the run, renaming nothing, unless that is "finish": a script cut
// short is told apart before the shell reads any further.  Its fixed part
// then holds the options -n (dry run), -u (undo) and -h, the functions of
// the guarded rename, and the head of the journal "RNAME.UNDO" that the
// run writes beside the files, one line for each rename just before it is
// made; the journal is a script of its own that takes those renames back,
// last first.  Then comes one line for each entry, in change-list order,
// with the same names as the batch:
//   r 'OLD' 'NEW'
//   r8 'OLD' 'NEW' 'OLD in UTF-8' 'NEW in UTF-8'   (names with bytes >= 128)
// and last the line "finish", which prints the count and sets the exit
// status.  In an r8 line each byte of 128 and above is written \0ooo and
// each backslash \\ (printf's %b reads them back), so that the script is
// plain ASCII, which every shell reads in any locale.  Lines end in a line
// feed alone.
//
// The fixed part is kept as shell scripts beside this file: rename_script.sh,
// which includes rename_engine.sh (the part the journal shares) and, inside
// the here-document that writes the journal, rename_undo.sh (the journal's
// head); the build writes it out whole into the header it embeds.
//
// Every name stands in single quotes, a "'" in it written '\'', so that no
// name can make a line do anything but its own rename.  An entry whose
// names hold "/" or a control byte (0 to 31, 127) is left out: no single
// file bears such a name.
#pragma once

#include "console/base/text.h"
#include "console/files/text_channel.h"
#include "namefit/channels.h"

namespace bbs::namefit {

/// The name under which the script is written.
inline constexpr const char* kRenameScriptName = "Rname.sh";

/// The script's fixed part, everything before the first entry line.
Text renameScriptHead();

/// The script's last line, after every entry line.
Text renameScriptTail();

/// The line of one entry whose names pass scriptEntryFault.
Text renameScriptLine(const Text& oldName, const Text& newName);

/// Why the entry cannot stand in the script, naming the name at fault;
/// empty when it can.
Text scriptEntryFault(const Text& oldName, const Text& newName);

/// The text in single quotes for the shell, each "'" written '\''.
Text shellQuoted(const Text& text);

/// Opens the script on its channel and writes its fixed part.
void beginRenameScript(ChannelTable& channels);

/// Writes the entry's line to the script.
void writeRenameScriptLine(ChannelTable& channels, const Text& oldName, const Text& newName);

/// Writes the script's last line (the channel stays open).
void endRenameScript(ChannelTable& channels);

}  // namespace bbs::namefit
