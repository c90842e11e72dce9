// CATFORM's channel numbers, for each phase of the run.
//
//   phase             1                                2
//   conversion run    the FILES.BBS listing (in)       the work listing "temp.$$$" (out)
//   final pass        the work listing read back (in)  the DIR listing "new.dir" (out)
#pragma once

namespace bbs::catform {

inline constexpr int kListingChannel = 1;
inline constexpr int kWorkListingChannel = 2;

inline constexpr int kWorkListingReadChannel = 1;
inline constexpr int kDirListingChannel = 2;

}  // namespace bbs::catform
