// CATFORM's conversion run: every line of the FILES.BBS listing on channel 1
// becomes at most one DIR line in the work listing on channel 2 (see
// line_conversion.h); listing type 1 shows the number of the line in hand on
// row 22.  Between lines the run keeps nothing but the line counter, so its
// memory is the same whatever the listing's size.
#pragma once

#include "catform/final_pass.h"
#include "console/program/console.h"
#include "console/files/text_channel.h"

namespace bbs::catform {

/// The conversion run: reads the listing on channel 1 line by line, writes
/// each line's DIR line to the work listing on channel 2 and, for listing
/// type 1, shows the number of the line in hand on row 22; at the end of the
/// listing hands over to finishConversion, which ends the program and
/// counts the DIR listing's lines in `counts`.  A failure to read or write
/// ends the program with the failure report.
[[noreturn]] void runConversion(int listingType, Console& console, ChannelTable& channels,
                                DirListingCounts& counts);

}  // namespace bbs::catform
