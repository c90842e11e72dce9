// How the lines of a listing end, counted over its bytes: whether any line
// feed comes without the carriage return before it, as in a listing written
// on Unix, and how many lines the listing holds read either way: the DOS
// way of the channels, where such a line feed is part of the line, and with
// ChannelTable::readLineFeedAsLineEnd, where it ends one.  The bytes may
// come in pieces of any size; as the channels do, counting stops at a
// Ctrl-Z.
#pragma once

#include <cstdint>
#include <string_view>

namespace bbs {

class LineEndCount {
 public:
  /// Counts the next bytes of the listing.
  void add(std::string_view bytes);

  /// True when a line feed came that no line-ending carriage return was
  /// right before.
  bool hasLoneLineFeed() const { return loneLineFeed_; }

  /// The lines readLine gives, the DOS way, for the bytes so far.
  std::uint64_t dosLines() const { return dos_.lines + (dos_.inLine ? 1 : 0); }

  /// The lines readLine gives when a line feed alone ends a line.
  std::uint64_t lineFeedLines() const { return lineFeed_.lines + (lineFeed_.inLine ? 1 : 0); }

 private:
  /// Where one way of reading stands.
  struct Reading {
    std::uint64_t lines = 0;      // lines ended so far
    bool inLine = false;          // a line has begun and not ended
    bool afterEndingCr = false;   // the last byte was a carriage return that ended a line
    bool afterLineFeeds = false;  // the line ends in line feeds of its own (DOS way)
  };

  /// Counts bytes that hold neither a Ctrl-Z nor a line feed alone, while
  /// none has come before: both readings then end a line at each carriage
  /// return, so a count of them does (a scan at memory speed for the
  /// listings of nearly every run).  False, with nothing counted, for any
  /// other bytes, which the byte-by-byte rules take.
  bool addWithoutLoneLineFeed(std::string_view bytes);

  bool loneLineFeed_ = false;
  bool stopped_ = false;  // a Ctrl-Z came
  Reading dos_;
  Reading lineFeed_;
};

}  // namespace bbs
