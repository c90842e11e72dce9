// The progress line of a run from the command line, on standard error when
// that is a terminal:
//
//   catform: FILES.BBS 45%
//
// the share of the run's reading done so far: each reading of the listing,
// then the work file read back (TEMP.$$$ for NEW.DIR, CHANGE.TMP for the
// rename batch) as one more, so that the line moves on while the last
// outputs are written.  A short run shows none: the line
// appears once the run has lasted kFirstDraw, is redrawn in place (a
// carriage return, then the line padded to the width of the last one) at
// most every kRedraw, and only when its percentage has changed, and is
// wiped at the end so that what follows starts on a clean row.
//
// The bytes read come from the channel table (ChannelTable::countReadsOf),
// which passes on every block read from the listing's file and from a work
// file read back, and nothing of any other file.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace bbs {

class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Writer = std::function<void(std::string_view)>;

  static constexpr std::chrono::milliseconds kFirstDraw{500};
  static constexpr std::chrono::milliseconds kRedraw{200};

  /// A line for `total` bytes to read, labelled "catform: FILES.BBS";
  /// writes through `write`, tells time by `clock`.
  ProgressLine(std::string label, std::uint64_t total, Writer write,
               Clock clock = std::chrono::steady_clock::now);

  /// Counts bytes read, and draws the line when it is due.
  void advance(std::uint64_t bytes);

  /// Wipes the line if it was drawn; later calls do nothing.
  void finish();

 private:
  void draw(int percent);

  std::string label_;
  std::uint64_t total_;
  std::uint64_t read_ = 0;
  Writer write_;
  Clock clock_;
  std::chrono::steady_clock::time_point nextDraw_;
  int shownPercent_ = -1;
  std::size_t shownWidth_ = 0;
};

}  // namespace bbs
