// The change list "Change.tmp": one entry line for every folded listing
// line, in listing order, whether or not its name changed.  An entry is the
// old name (0 to 14 characters, never a blank among them) written zoned, so
// that the new name starts at column 15, or at column 29 after a name of 14
// characters, then the new name and the line end.
//
// A new name that ends in a line feed gets one blank after it, so that the
// line end still ends the entry when it is read back (a carriage return
// right after a line feed belongs to the line read).
//
// It is read back by the same zones: the old name is the entry's first 14
// columns without their trailing blanks, the new name everything from column
// 15 on without its leading and trailing blanks.  Both names come back
// whole whatever their length, 14 characters included.
#pragma once

#include "console/base/text.h"
#include "console/files/text_channel.h"
#include "namefit/channels.h"

namespace bbs::namefit {

/// The name under which the change list is created.
inline constexpr const char* kChangeListName = "Change.tmp";

/// The name under which it is read back and deleted: names are matched
/// without regard to case, so it is the same file.
inline constexpr const char* kChangeListReadName = "change.tmp";

/// One file's names as the change list holds them.
struct ChangeEntry {
  Text oldName;
  Text newName;
};

/// Writes the entry to the change list on channel 3; channel failures end
/// the program through raiseFailure.
void writeChangeEntry(ChannelTable& channels, const Text& oldName, const Text& newName);

/// The names of an entry line as writeChangeEntry wrote it.
ChangeEntry parseChangeEntry(const Text& entryLine);

}  // namespace bbs::namefit
