// NAMEFIT's channel numbers, for each phase of the run.
//
//   phase                   1                   2                   3
//   names already folded    the listing (in)
//   conversion pass         the listing (in)    the converted       the change list
//                                               listing (out)       (out)
//   rename batch            the change list     "Rname.bat" (out)   "Rname.txt" (out)
//                           read back (in)
// and in the rename batch phase 4, "Rname.sh" (out), the rename script.
//
// Within a phase the channels are opened from 1 up, so that a missing input
// file creates nothing.
#pragma once

namespace bbs::namefit {

inline constexpr int kListingChannel = 1;
inline constexpr int kConvertedListingChannel = 2;
inline constexpr int kChangeListChannel = 3;

inline constexpr int kChangeListReadChannel = 1;
inline constexpr int kRenameBatchChannel = 2;
inline constexpr int kLeftOutReportChannel = 3;
inline constexpr int kRenameScriptChannel = 4;

}  // namespace bbs::namefit
