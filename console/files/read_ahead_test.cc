/*
 * Runs ReadAhead over an in-memory file that logs the size of each read reaching it. The tests can
 * therefore check both the bytes handed out and how often the file itself was asked. One drains
 * files of several sizes to their end; the other covers going back to the start and a failed read.
 */
#include "console/files/read_ahead.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace bbs {
namespace {

/// A file of the bytes that records the size of every read below.
struct RecordedFile {
  std::string bytes;
  std::size_t at = 0;
  std::vector<std::size_t> reads;  // the sizes asked for
  bool failNext = false;

  long read(char* buffer, std::size_t size) {
    reads.push_back(size);
    // Logged before failing, and the flag stays set, so later reads fail too.
    if (failNext) return -1;
    // Needs at <= bytes.size(), or the unsigned difference wraps; at the end it gives 0.
    const std::size_t count = std::min(size, bytes.size() - at);
    bytes.copy(buffer, count, at);
    at += count;
    return static_cast<long>(count);
  }
};

TEST(ReadAhead, HandsOutTheBytesInThePiecesAskedForFromLargeReads) {
  struct Case {
    const char* name;
    std::size_t fileSize;
    std::size_t piece;
    std::size_t readsBelow;  // reads of the file, the one that gives 0 included
  } cases[] = {
      {"an empty file", 0, 512, 1},
      {"less than a block", 1000, 512, 2},
      {"two blocks and a bit, in pieces of 512", 2 * ReadAhead::kBlockSize + 7, 512, 4},
      {"pieces of 1", 3000, 1, 2},
      {"pieces of a block are read as asked", 3 * ReadAhead::kBlockSize, ReadAhead::kBlockSize, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordedFile file;
    for (std::size_t i = 0; i < c.fileSize; ++i) file.bytes += static_cast<char>('a' + i % 26);
    ReadAhead ahead;
    std::string got;
    std::vector<char> buffer(c.piece);
    for (long count; (count = ahead.read(buffer.data(), c.piece, [&](char*into, std::size_t size) {
                       return file.read(into, size);
                     })) > 0;) {
      EXPECT_LE(static_cast<std::size_t>(count), c.piece);
      got.append(buffer.data(), static_cast<std::size_t>(count));
    }
    EXPECT_EQ(got, file.bytes);
    // For 2 * 65536 + 7 bytes the reads give 65536, 65536, 7 and 0, hence 4.
    EXPECT_EQ(file.reads.size(), c.readsBelow);
  }
}

TEST(ReadAhead, PassesOnAFailureAndForgetsWhatItHeldWhenTold) {
  RecordedFile file;
  file.bytes = "first line\r\nsecond\r\n";
  ReadAhead ahead;
  const auto below = [&](char* into, std::size_t size) { return file.read(into, size); };
  char buffer[5];
  ASSERT_EQ(ahead.read(buffer, 5, below), 5);
  EXPECT_EQ(std::string(buffer, 5), "first");
  // Back to the start: what was read ahead is not handed out again.
  file.at = 0;
  // The first read took all 20 bytes, so without this the next piece would be " line".
  ahead.forget();
  ASSERT_EQ(ahead.read(buffer, 5, below), 5);
  EXPECT_EQ(std::string(buffer, 5), "first");
  EXPECT_EQ(file.reads.size(), 2u);
  // With 15 bytes still held, the failing read would not be reached.
  ahead.forget();
  file.failNext = true;
  EXPECT_EQ(ahead.read(buffer, 5, below), -1);
}

}  // namespace
}  // namespace bbs
