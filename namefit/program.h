// NAMEFIT's main flow: the banner box, the prompt for the DIR listing's name
// and its checks, the three channels, and the conversion pass that copies
// marker lines and folds every other line, before the rename batch writer
// ends the program.
//
// Screen rows: 1-7 the banner box (texts in columns 21 to 60), 9 the prompt
// and the reply, 10 the converted listing's name, 13 and 14 the counters
// (numbers from column 38), 16 the fold's progress bar, 18 the batch's
// progress block, 20 the closing message, 21 and 22 the names made unique
// and the entries left out of the batch.
//
// Channels: 1 the listing (input), 2 the converted listing, 3 the change
// list, opened in that order so that a missing listing creates nothing.
// Before them the listing is read once on channel 1 to give the names that
// the fold leaves as they are their own names first.
#pragma once

#include <string_view>
#include <vector>

#include "console/base/text.h"
#include "console/program/console.h"
#include "console/files/text_channel.h"
#include "namefit/conversion_state.h"

namespace bbs::namefit {

/// The banner's credit line, row 2 (40 characters).
inline constexpr std::string_view kCreditLine = "  Harbour Light BBS   (555) 555-0142    ";
/// The banner's version line, row 3 (40 characters).
inline constexpr std::string_view kVersionLine = "  NAMEFIT Name Folder    Version 1.01   ";

/// True when a reply names a listing NAMEFIT accepts: 1 to 12 characters,
/// with its first "." in positions 1 to 8.
bool isAcceptableListingName(const Text& reply);

/// The converted listing's name: the reply before its first ".", then
/// ".NEW".  The reply must be acceptable.
Text convertedListingName(const Text& reply);

/// Every file a run writes, work files included, by the names it opens them
/// under, given the converted listing's: the listing may be none of them.
/// A file that the run comes to write belongs here too.
std::vector<FileName> filesWritten(const FileName& convertedListing);

/// True when the line head holds "!>" or ";": such a line is copied whole.
bool isMarkerLine(std::string_view lineHead);

/// Runs NAMEFIT from its banner to its end; never returns.  Failures and a
/// break at the prompt end the program through raiseFailure and endOnBreak.
[[noreturn]] void runDialogue(Console& console, ChannelTable& channels);

/// The run from the listing's first reading on, the same for the dialogue
/// and the command line: the names already folded claimed, the three
/// channels opened (the listing, the converted listing, the change list),
/// the counter labels, the conversion pass and the rename batch, which ends
/// the program.
[[noreturn]] void convertNamedListing(const FileName& listing, const FileName& convertedListing,
                                      ConversionState& state, Console& console,
                                      ChannelTable& channels);

/// The converted listing of a run from the command line: beside the
/// listing, named after the listing's own file name (its part before the
/// first "."), letters upper-cased as the files the programs create are,
/// then ".NEW": "dir/Listing-Of-1994.bbs" gives "dir/LISTING-OF-1994.NEW".
/// Where paths have drives (withDrives), "\" separates folders too and a
/// drive's colon ends one: "Z:\v1.2\new.dir" gives "Z:\v1.2\NEW.NEW".
Text convertedListingPath(const Text& listingPath, bool withDrives = kSystemPathsHaveDrives);

/// The converted listing of a run from the command line for the listing
/// of that name: beside it (convertedListingPath), or with the folder left
/// off when it goes to the output folder or the listing is standard input:
/// "dir/files.dir" gives "dir/FILES.NEW" or "FILES.NEW".
Text convertedListingFor(const Text& listingName, bool besideListing);

/// The run from the command line: the listing is opened as `listing` says,
/// the converted listing is `convertedListing` (convertedListingFor the
/// listing's name), the batch and the report go to the current directory.
/// A listing whose file name begins with "." (or is empty, "." or "..")
/// gives no name for the converted listing: "Bad file name", as the
/// dialogue gives for such a reply, naming the listing as typed.
[[noreturn]] void convertListingFile(const FileName& listing, const Text& listingName,
                                     const Text& convertedListing, ConversionState& state,
                                     Console& console, ChannelTable& channels);

/// The summary of a run from the command line: "LIST.NEW: 842 lines, 15
/// names changed, 2 made unique, 1 left out (see RNAME.TXT)".
Text summaryLine(const ConversionState& state, const Text& convertedListing);

/// Rows 13 and 14: the two counters behind their labels, numbers from
/// column 38.  The characters count is printed only when it has changed;
/// otherwise the cursor is put where printing it again would have left it.
void showCounters(RunCounters& counters, Console& console);

/// The conversion pass over channel 1, writing channels 2 and 3 and showing
/// the counters after every line; returns at the end of the listing with
/// the channels still open.
void foldListing(ConversionState& state, Console& console, ChannelTable& channels);

}  // namespace bbs::namefit
