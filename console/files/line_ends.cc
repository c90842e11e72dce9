#include "console/files/line_ends.h"

namespace bbs {
namespace {

constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kNul = 0;
constexpr char kCtrlZ = 26;

}  // namespace

void LineEndCount::add(std::string_view bytes) {
  for (const char byte : bytes) {
    if (stopped_) return;
    if (byte == kCtrlZ) {
      stopped_ = true;
      return;
    }
    // The DOS way: a line feed is part of the line unless a carriage return
    // that ended the line came right before it; so is one carriage return
    // after a run of such line feeds.
    if (dos_.afterEndingCr && byte == kLineFeed) {
      dos_.afterEndingCr = false;
    } else {
      dos_.afterEndingCr = false;
      if (byte == kCarriageReturn && !dos_.afterLineFeeds) {
        ++dos_.lines;
        dos_.inLine = false;
        dos_.afterEndingCr = true;
      } else {
        dos_.inLine = true;
        if (byte == kLineFeed) {
          loneLineFeed_ = true;
          dos_.afterLineFeeds = true;
        } else if (byte != kNul) {
          // A NUL is dropped: it leaves a run of line feeds as it is.
          dos_.afterLineFeeds = false;
        }
      }
    }
    // A line feed alone ends a line; after a carriage return it only
    // completes that line's end.
    if (lineFeed_.afterEndingCr && byte == kLineFeed) {
      lineFeed_.afterEndingCr = false;
    } else if (byte == kCarriageReturn || byte == kLineFeed) {
      ++lineFeed_.lines;
      lineFeed_.inLine = false;
      lineFeed_.afterEndingCr = byte == kCarriageReturn;
    } else {
      lineFeed_.inLine = true;
      lineFeed_.afterEndingCr = false;
    }
  }
}

}  // namespace bbs
