/*
 * Checks the progress line's arithmetic and timing on a clock the test sets, then the channel
 * table that feeds it. The first two tests call advance and finish directly and compare the exact
 * text written. The third joins a channel table to a line through countReadsOf, and the last
 * records the table's callbacks with no progress line at all.
 */
#include "console/program/progress_line.h"

#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "console/files/text_channel.h"
#include "tests/support/memory_file_system.h"

namespace bbs {
namespace {

using namespace std::chrono_literals;

/// A progress line over a clock the test moves, and what it wrote.
struct Fixture {
  // Both callbacks hold this, so a copied Fixture would still write to the old one and read its
  // clock.
  explicit Fixture(std::uint64_t total)
      : line(
            "catform: L.BBS", total, [this](std::string_view bytes) { written += bytes; },
            [this] { return now; }) {}

  // Declared before line, since members are made in this order and ProgressLine's constructor
  // already reads the clock to set its first due time.
  std::chrono::steady_clock::time_point now{};
  std::string written;
  ProgressLine line;
};

TEST(ProgressLine, DrawsOnlyOnceTheRunIsLongAndThenAtABoundedRate) {
  Fixture f(1000);
  f.line.advance(500);
  f.now += ProgressLine::kFirstDraw - 1ms;
  // By now 600 bytes are counted, but it is 499 ms and the first draw is due at 500 ms.
  f.line.advance(100);
  EXPECT_EQ(f.written, "") << "a short run shows nothing";
  f.now += 1ms;
  f.line.advance(100);
  EXPECT_EQ(f.written, "\rcatform: L.BBS 70%");
  f.written.clear();
  f.now += ProgressLine::kRedraw - 1ms;
  f.line.advance(100);
  EXPECT_EQ(f.written, "") << "redrawn too soon";
  f.now += 1ms;
  // Zero bytes still let the line draw: the 100 bytes that came a millisecond too soon were
  // counted, so 800 of 1000 gives 80%.
  f.line.advance(0);
  EXPECT_EQ(f.written, "\rcatform: L.BBS 80%");
  f.written.clear();
  f.now += ProgressLine::kRedraw;
  f.line.advance(0);
  EXPECT_EQ(f.written, "") << "the same percentage again";
  f.now += ProgressLine::kRedraw;
  // 5800 of 1000 bytes would be 580%, which advance caps at 100.
  f.line.advance(5000);
  EXPECT_EQ(f.written, "\rcatform: L.BBS 100%") << "never more than 100";
  f.written.clear();
  f.line.finish();
  // Nineteen columns is the width of the 100% line; the 70% line took eighteen.
  EXPECT_EQ(f.written, "\r" + std::string(19, ' ') + "\r") << "wiped to its widest";
  f.written.clear();
  f.now += ProgressLine::kRedraw;
  f.line.advance(1);
  f.line.finish();
  EXPECT_EQ(f.written, "") << "nothing after the end";
}

TEST(ProgressLine, WithoutASizeOrADrawNothingIsWritten) {
  // A total of zero makes advance return before its division, however late the clock.
  Fixture noSize(0);
  noSize.now += 10s;
  noSize.line.advance(4096);
  noSize.line.finish();
  EXPECT_EQ(noSize.written, "");
  Fixture quick(100);
  quick.line.advance(100);
  quick.line.finish();
  EXPECT_EQ(quick.written, "");
}

TEST(ProgressLine, ChannelsCountTheListingsReadsOnly) {
  MemoryFileSystem disk;
  disk.addFile("LIST.BBS", std::string(1300, 'x') + "\r\n");
  disk.addFile("OTHER.BBS", std::string(700, 'y') + "\r\n");
  std::chrono::steady_clock::time_point now{};
  std::string written;
  // Each reading of the clock moves it on by a second.
  const auto write = [&](std::string_view bytes) { written = bytes; };
  const auto clock = [&] { return now += 1s; };
  // Built at 1 s, the line is due at 1.5 s, so the first counted block, at 2 s, draws at once. The
  // 702 bytes of OTHER.BBS, if counted, would show as 26%.
  ProgressLine line("l", 2604, write, clock);
  ChannelTable channels(disk);
  channels.countReadsOf("/WORK/LIST.BBS",
                        [&line](std::string_view bytes, ChannelTable::CountedReading,
                                std::uint64_t) { line.advance(bytes.size()); });
  channels.openForInput(1, "OTHER.BBS");
  channels.readLine(1);
  EXPECT_EQ(written, "");
  channels.openForInput(2, "list.bbs");
  channels.readLine(2);
  EXPECT_EQ(written, "\rl 50%") << "1302 of 2604 bytes: the listing read once of twice";
  channels.openForOutput(3, "new.dir");
  channels.writeLine(3, "out");
  channels.closeAllChannels();
  EXPECT_EQ(disk.contents("NEW.DIR"), "out\r\n");
}

// Each block counted says whose reading it is: the listing's first, its
// second after readAgain, or a work file's read back with the bytes the
// table wrote to it; a file read that was not written here is not counted.
TEST(ProgressLine, ChannelsTellEachReadingAndTheWorkFilesSize) {
  MemoryFileSystem disk;
  disk.addFile("LIST.DIR", "A.TXT\r\nB.TXT\r\n");
  disk.addFile("OTHER.TMP", "x\r\n");
  using Reading = ChannelTable::CountedReading;
  std::vector<std::tuple<Reading, std::size_t, std::uint64_t>> counted;
  ChannelTable channels(disk);
  channels.countReadsOf("/WORK/LIST.DIR",
                        [&](std::string_view bytes, Reading reading, std::uint64_t size) {
                          counted.emplace_back(reading, bytes.size(), size);
                        });
  channels.openForTwoPasses(1, "LIST.DIR");
  while (!channels.atEnd(1)) channels.readLine(1);
  channels.readAgain(1);
  while (!channels.atEnd(1)) channels.readLine(1);
  channels.openWorkFileForOutput(2, "CHANGE.TMP");
  // 998 characters and the CR LF make the 1000 bytes expected below, both as the block and as the
  // size.
  channels.writeLine(2, std::string(998, 'c'));
  channels.closeChannel(2);
  channels.openWorkFileForInput(2, "change.tmp");
  while (!channels.atEnd(2)) channels.readLine(2);
  channels.openWorkFileForInput(3, "OTHER.TMP");
  channels.readLine(3);
  channels.closeAllChannels();
  const std::vector<std::tuple<Reading, std::size_t, std::uint64_t>> expected = {
      {Reading::Listing, 14, 0},
      {Reading::ListingAgain, 14, 0},
      {Reading::WorkFileBack, 1000, 1000},
  };
  EXPECT_EQ(counted, expected);
}

}  // namespace
}  // namespace bbs
