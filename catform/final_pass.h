// CATFORM's final pass: the work listing "temp.$$$" is copied line by line to
// the DIR listing "new.dir", without the lines that hold kDropPattern (the
// entry lines made from indented listing lines), the work listing is
// deleted, and the program ends with the bell and " Finished Conversion".
#pragma once

#include <string_view>
#include <vector>

#include "console/base/text.h"
#include "console/program/console.h"
#include "console/files/text_channel.h"

namespace bbs::catform {

/// Two blanks, then 'System' in apostrophes: what an entry line made from a
/// line that began with a blank holds.
inline constexpr std::string_view kDropPattern = "  'System'";

/// The work listing that the conversion run writes and this pass deletes.
inline constexpr std::string_view kWorkListingName = "temp.$$$";

/// The DIR listing this pass writes.
inline constexpr std::string_view kDirListingName = "new.dir";

/// Every file CATFORM writes, its work listing included: the listing may be
/// none of them.
std::vector<FileName> filesWritten();

/// True when the work listing's line reaches the DIR listing: it holds
/// kDropPattern nowhere.
bool keepsLine(std::string_view line);

/// What "new.dir" holds once the pass has written it.
struct DirListingCounts {
  /// Entry lines: every line but the extended ones.
  long entries = 0;
  /// Extended lines: those that begin with "!>".
  long extendedLines = 0;
};

/// Closes both channels, copies the work listing to "new.dir" without the
/// lines that hold kDropPattern, counting what it writes in `counts`,
/// deletes the work listing, sounds the bell, shows " Finished Conversion"
/// and ends the program.  A failure to create "new.dir" or read the work
/// listing ends the program with the failure report and leaves the work
/// listing on disk; a deletion that fails is passed over.
[[noreturn]] void finishConversion(Console& console, ChannelTable& channels,
                                   DirListingCounts& counts);

}  // namespace bbs::catform
