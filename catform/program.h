// CATFORM's main flow: the banner and the menu of the three listing types,
// the name prompt on row 7 (or the way out with "x"), the work listing
// "temp.$$$" created and announced, the listing opened, and the type prompt
// at row 20, column 57, asked until one of the three types is chosen; then
// the conversion run, which ends the program.
//
// Screen rows: 1-5 banner, 6-20 menu (texts on rows 9-20), 7 the name
// prompt and then the work listing's name, 20 the type prompt, 22 the line
// number (type 1), and below the last of those the closing lines.
#pragma once

#include <functional>
#include <string_view>

#include "catform/final_pass.h"
#include "console/program/console.h"
#include "console/files/text_channel.h"

namespace bbs::catform {

/// The credit line of row 2: the distributing board, its city and country
/// and its telephone number, 78 characters with a blank at each end.
inline constexpr std::string_view kCreditLine =
    " Distributed by Lantern Cove BBS * Port Halden, Canada * Tel. +1 902 555 0147 ";

/// Draws rows 1 to 20, banner and menu, in their colours, from the cursor at
/// row 1, column 1; leaves the cursor at column 1 of row 21.
void drawMenuScreen(Console& console);

/// Runs CATFORM from the cleared screen to its end; it ends only through one
/// of the program ends (the regular one after the conversion or the reply
/// "x", the failure report, the break).
[[noreturn]] void runDialogue(Console& console, ChannelTable& channels);

/// The run from the work listing's creation on, the same for the dialogue
/// and the command line: creates the work listing and says so on row 7,
/// opens the listing (unless `listingOpen`: it is open on its channel
/// already), takes its type from chooseType and runs the conversion, which
/// counts the DIR listing's lines in `counts` and ends the program.
[[noreturn]] void convertNamedListing(const FileName& listing,
                                      const std::function<int()>& chooseType,
                                      DirListingCounts& counts, Console& console,
                                      ChannelTable& channels, bool listingOpen = false);

/// The run from the command line: the listing is a path of the system taken
/// as it is, the type one of 1 to 3; the files are the dialogue's.
[[noreturn]] void convertListingFile(const FileName& listing, int listingType,
                                     DirListingCounts& counts, Console& console,
                                     ChannelTable& channels);

/// The summary of a run from the command line, naming the DIR listing as
/// `dirListing` says: "NEW.DIR: 780 entries, 12 extended lines".
Text summaryLine(const DirListingCounts& counts, const Text& dirListing = "NEW.DIR");

}  // namespace bbs::catform
