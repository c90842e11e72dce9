/*
 * Checks the line counts against the channels themselves: linesRead reads the same bytes through a
 * ChannelTable over an in-memory file, and its result is the expected count for either way of
 * reading. Only the lone line feed flag is written out by hand in the cases. A second test pins
 * the lines the channels give when a line feed ends one.
 */
#include "console/files/line_ends.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/files/text_channel.h"
#include "tests/support/memory_file_system.h"

namespace bbs {
namespace {

/// The lines a channel reads from the bytes, either way.
std::uint64_t linesRead(const std::string& bytes, bool lineFeedEndsLine) {
  MemoryFileSystem files;
  ChannelTable channels(files);
  if (lineFeedEndsLine) channels.readLineFeedAsLineEnd();
  files.addFile("IN.TXT", bytes);
  channels.openForInput(1, "in.txt");
  std::uint64_t lines = 0;
  while (!channels.atEnd(1)) {
    channels.readLine(1);
    ++lines;
  }
  return lines;
}

// The counts agree with what the channels read, and a lone line feed is
// seen wherever it is, whatever the pieces the bytes come in.
TEST(LineEndCount, CountsTheLinesTheChannelsReadEitherWay) {
  struct Case {
    const char* name;
    // A case with a NUL in it gives its length, since a plain literal would end at the NUL.
    std::string bytes;
    bool loneLineFeed;
  } cases[] = {
      {"empty", "", false},
      {"CR LF lines", "ab\r\ncd\r\n", false},
      {"last line without an end", "ab\r\ncd", false},
      {"lone CRs", "a\rb\r\r", false},
      {"LF lines", "a\nb\nc\n", true},
      {"LF lines, last without an end", "a\nb", true},
      {"LF after CR LF", "\r\n\na\r\n", true},
      {"one CR after an LF run", "a\n\rb\r\n", true},
      {"second CR after an LF run", "a\n\r\rb", true},
      {"LF CR LF CR", "a\n\r\n\rb\r\n", true},
      {"NUL inside an LF run", std::string("a\n\0\rb", 5), true},
      {"NUL alone", std::string("\0", 1), false},
      {"Ctrl-Z hides what follows", "a\r\n\032b\nc\n", false},
      {"Ctrl-Z after LF lines", "a\nb\n\x1a", true},
      {"a lone LF as the last byte", "ab\r\ncd\n", true},
      {"a lone LF after CR LF lines", "ab\r\ncd\r\nef\r\ng\nh\r\n", true},
      {"a lone LF at a piece's start", "a\r\r\nb\r\n\nc", true},
      {"NULs between CR LF lines", std::string("a\0\r\n\0\r\nb", 8), false},
      {"CR LF lines, then CR LF Ctrl-Z", "ab\r\ncd\r\n\x1a\n\n", false},
      {"an empty line of CR LF", "\r\n\r\na", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Pieces of 1 part every CR from its LF, so the state kept between calls is what joins them;
    // 1000 is longer than any case and gives the bytes in one call.
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1000}}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      // A new counter for each size, as counts add up and a Ctrl-Z stops one for good.
      LineEndCount count;
      for (std::size_t start = 0; start < c.bytes.size(); start += piece) {
        count.add(std::string_view(c.bytes).substr(start, piece));
      }
      EXPECT_EQ(count.hasLoneLineFeed(), c.loneLineFeed);
      // For "a\n\rb\r\n" the DOS way gives 1 line, as the LF and the CR after it belong to the
      // line; with LF as a line end there are 3: "a", an empty one and "b".
      EXPECT_EQ(count.dosLines(), linesRead(c.bytes, false));
      EXPECT_EQ(count.lineFeedLines(), linesRead(c.bytes, true));
    }
  }
}

// With a line feed alone as a line end, every way a line can end gives the
// lines a Unix reader sees; the CR rules stay.
TEST(LineEndCount, ChannelsReadALineFeedAloneAsALineEndWhenTold) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Text> lines;
  } cases[] = {
      {"LF lines", "a\nb\n", {"a", "b"}},
      {"CR LF lines", "a\r\nb\r\n", {"a", "b"}},
      {"mixed", "a\nb\r\nc\rd", {"a", "b", "c", "d"}},
      {"empty LF lines", "\n\na\n", {"", "", "a"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"Ctrl-Z still ends all", "a\n\032b\n", {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    ChannelTable channels(files);
    channels.readLineFeedAsLineEnd();
    files.addFile("IN.TXT", c.bytes);
    // Opened for scan, where linesRead opens for input, so the two tests try the setting with
    // both.
    channels.openForScan(1, "in.txt");
    std::vector<Text> lines;
    while (!channels.atEnd(1)) lines.push_back(channels.readLine(1));
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
}  // namespace bbs
