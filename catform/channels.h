// CATFORM's channel numbers, for each phase of the run.
//
//   phase             1                                2
//   conversion run    the FILES.BBS listing (in)       the work listing "temp.$$$" (out)
//   final pass        the work listing read back (in)  the DIR listing "new.dir" (out)
#pragma once

namespace bbs::catform {

inline constexpr int listingChannel = 1;
inline constexpr int workListingChannel = 2;

inline constexpr int workListingReadChannel = 1;
inline constexpr int dirListingChannel = 2;

}  // namespace bbs::catform
