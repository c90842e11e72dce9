#include "console/program/progress_line.h"

#include <algorithm>

namespace bbs {

ProgressLine::ProgressLine(std::string label, std::uint64_t total, Writer write, Clock clock)
    : label_(std::move(label)),
      total_(total),
      write_(std::move(write)),
      clock_(std::move(clock)),
      nextDraw_(clock_() + kFirstDraw) {}

void ProgressLine::advance(std::uint64_t bytes) {
  read_ += bytes;
  if (total_ == 0) return;
  const auto now = clock_();
  if (now < nextDraw_) return;
  nextDraw_ = now + kRedraw;
  const int percent = static_cast<int>(std::min<std::uint64_t>(100, read_ * 100 / total_));
  if (percent != shownPercent_) draw(percent);
}

void ProgressLine::draw(int percent) {
  std::string line = label_ + " " + std::to_string(percent) + "%";
  const std::size_t width = line.size();
  // A shorter line than the last (a shorter number never comes, but a
  // label may hold anything) leaves nothing of the last behind.
  if (width < shownWidth_) line.append(shownWidth_ - width, ' ');
  write_("\r" + line);
  shownPercent_ = percent;
  shownWidth_ = std::max(shownWidth_, width);
}

void ProgressLine::finish() {
  if (shownWidth_ > 0) write_("\r" + std::string(shownWidth_, ' ') + "\r");
  shownWidth_ = 0;
  total_ = 0;
}

}  // namespace bbs
