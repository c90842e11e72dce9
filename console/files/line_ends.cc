#include "console/files/line_ends.h"

#include <algorithm>
#include <cstring>

namespace bbs {
namespace {

constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kNul = 0;
constexpr char kCtrlZ = 26;

}  // namespace

bool LineEndCount::addWithoutLoneLineFeed(std::string_view bytes) {
  if (loneLineFeed_ || stopped_) return false;
  if (bytes.empty()) return true;
  const char* const start = bytes.data();
  const char* const end = start + bytes.size();
  if (std::memchr(start, kCtrlZ, bytes.size()) != nullptr) return false;
  for (const char* at = start;
       (at = static_cast<const char*>(std::memchr(at, kLineFeed, end - at))) != nullptr; ++at) {
    const bool afterEndingCr = at == start ? dos_.afterEndingCr : at[-1] == kCarriageReturn;
    if (!afterEndingCr) return false;
  }
  const auto returns = static_cast<std::uint64_t>(std::count(start, end, kCarriageReturn));
  const char last = end[-1];
  for (Reading* reading : {&dos_, &lineFeed_}) {
    reading->lines += returns;
    reading->afterEndingCr = last == kCarriageReturn;
    // A line feed here completes a carriage return's line end.
    reading->inLine = last != kCarriageReturn && last != kLineFeed;
  }
  return true;
}

void LineEndCount::add(std::string_view bytes) {
  if (addWithoutLoneLineFeed(bytes)) return;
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
