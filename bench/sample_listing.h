// Listings for the microbenchmarks, made the way generate_listing.awk makes
// the whole-program benchmark's: FILES.BBS lines of the type 1 layout (name,
// size, date, description), each followed by 0 to 2 extended-description
// lines, with some of the punctuation that NAMEFIT folds in the names.
#pragma once

#include <string>
#include <vector>

namespace bbs::bench {

/// The listing's lines, without line ends.
std::vector<std::string> sampleListingLines(int lines);

/// The lines joined, each followed by carriage return and line feed.
std::string sampleListingBytes(int lines);

/// The DIR lines CATFORM makes of sampleListingLines (type 1, the final
/// pass's choice made): what NAMEFIT reads.
std::vector<std::string> sampleDirLines(int lines);

}  // namespace bbs::bench
