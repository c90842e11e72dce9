/*
 * Runs the same pieces through the gatherer and straight to an equal in-memory disk that fills at
 * a chosen byte, and compares what is left. piecesOf makes the input, writeOneByOne the expected
 * Outcome, writeGathered the one under test. The bytes must be equal, but the failure may come
 * with a later piece, since a gathered piece reaches the disk only when its block does.
 */
#include "console/files/gathered_writes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace bbs {
namespace {

/// A disk of limited room that records every write below: a write that
/// does not fit takes what fits (or, `refusesWhole`, nothing) and fails as
/// a full disk.
struct SmallFile {
  std::size_t room = 0;
  bool refusesWhole = false;
  bool refusesCut = false;
  std::string bytes;
  std::size_t at = 0;
  std::vector<std::size_t> writes;  // the sizes written

  bool writeAll(const char* data, std::size_t size, FailureCode* failure) {
    writes.push_back(size);
    const std::size_t fits = room > at ? room - at : 0;
    // With room for 5000 bytes and 4608 written, a piece of 512 finds 392 free: it leaves 392
    // bytes, or none when refusesWhole is set.
    const std::size_t taken = size <= fits ? size : (refusesWhole ? 0 : fits);
    bytes.resize(at);
    bytes.append(data, taken);
    at += taken;
    if (taken < size) {
      *failure = FailureCode::DiskFull;
      return false;
    }
    return true;
  }

  bool cutBack(std::uint64_t offset, FailureCode* failure) {
    if (refusesCut) {
      *failure = FailureCode::PathFileAccessError;
      return false;
    }
    bytes.resize(static_cast<std::size_t>(offset));
    at = static_cast<std::size_t>(offset);
    return true;
  }
};

/// The pieces of a channel's write-outs: 512 bytes each, the last shorter.
std::vector<std::string> piecesOf(std::size_t total) {
  std::vector<std::string> pieces;
  for (std::size_t begin = 0; begin < total; begin += 512) {
    std::string piece;
    for (std::size_t i = begin; i < std::min(total, begin + 512); ++i) {
      // The letters repeat every 26 bytes, and 512 is no multiple of 26: piece 0 begins with a,
      // piece 1 with w, so two neighbours swapped would show.
      piece += static_cast<char>('a' + i * 7 % 26);
    }
    pieces.push_back(piece);
  }
  return pieces;
}

/// What a file holds and which piece failed (-1: none) after the pieces,
/// written one by one or gathered and flushed at the end.
struct Outcome {
  std::string bytes;
  long failedPiece = -1;  // the piece whose write reported the failure
  bool flushFailed = false;
};

// Takes the file by value, so the caller's disk stays unused and can serve the gathered run as
// well.
Outcome writeOneByOne(SmallFile file, const std::vector<std::string>& pieces) {
  Outcome outcome;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    FailureCode failure = FailureCode::PathFileAccessError;
    if (!file.writeAll(pieces[i].data(), pieces[i].size(), &failure)) {
      EXPECT_EQ(failure, FailureCode::DiskFull);
      outcome.failedPiece = static_cast<long>(i);
      break;
    }
  }
  outcome.bytes = file.bytes;
  return outcome;
}

// Takes the file by reference, so that the test can look at the sizes written. failedPiece is the
// piece whose write() had to empty the block: with room for 5000 bytes the disk refuses piece 9,
// but the report comes with piece 128, the first to find 128 pieces held.
Outcome writeGathered(SmallFile& file, const std::vector<std::string>& pieces) {
  GatheredWrites gathered;
  auto writeAll = [&](const char* data, std::size_t size, FailureCode* failure) {
    return file.writeAll(data, size, failure);
  };
  auto cutBack = [&](std::uint64_t offset, FailureCode* failure) {
    return file.cutBack(offset, failure);
  };
  Outcome outcome;
  for (std::size_t i = 0; i < pieces.size() && outcome.failedPiece < 0; ++i) {
    FailureCode failure = FailureCode::PathFileAccessError;
    if (!gathered.write(pieces[i].data(), pieces[i].size(), &failure, writeAll, cutBack)) {
      EXPECT_EQ(failure, FailureCode::DiskFull);
      outcome.failedPiece = static_cast<long>(i);
    }
  }
  FailureCode failure = FailureCode::PathFileAccessError;
  // Plays the part of the close: of 2 * block + 300 bytes, the last 300 are still held here and
  // only this flush writes them.
  if (outcome.failedPiece < 0 && !gathered.flush(&failure, writeAll, cutBack)) {
    EXPECT_EQ(failure, FailureCode::DiskFull);
    outcome.flushFailed = true;
  }
  outcome.bytes = file.bytes;
  return outcome;
}

// When large writes are refused whole and there is room for block + 5000 bytes, the second block
// leaves nothing at first. Written again from 65536 piece by piece, nine pieces (4608 bytes) fit
// and the tenth is refused, so both files end at 70144 bytes.
TEST(GatheredWrites, AFailingLargeWriteLeavesTheBytesOfWritesOfAPieceEach) {
  const std::size_t block = GatheredWrites::kBlockSize;
  struct Case {
    const char* name;
    std::size_t total;  // bytes given in pieces of 512
    std::size_t room;   // bytes the disk takes
    bool refusesWhole;
  } cases[] = {
      {"room for everything", 3 * block + 100, 10 * block, false},
      {"the disk fills inside a piece of the first block", 3 * block, 5000, false},
      {"the disk fills at a piece's end", 3 * block, 10 * 512, false},
      {"the disk fills inside a later block", 3 * block + 100, 2 * block + 777, false},
      {"the disk fills in the last short piece", 2 * block + 300, 2 * block + 100, false},
      {"no room at all", 2 * block, 0, false},
      {"a large write refused whole", 3 * block, block + 5000, true},
      {"a large write refused whole, room up to a piece's end", 2 * block, 40 * 512, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> pieces = piecesOf(c.total);
    SmallFile disk;
    disk.room = c.room;
    disk.refusesWhole = c.refusesWhole;
    const Outcome alone = writeOneByOne(disk, pieces);
    SmallFile file = disk;
    const Outcome gathered = writeGathered(file, pieces);
    EXPECT_EQ(gathered.bytes, alone.bytes);
    // The failure is reported, at the latest by the flush that a close makes.
    EXPECT_EQ(gathered.failedPiece >= 0 || gathered.flushFailed, alone.failedPiece >= 0);
    if (alone.failedPiece < 0) {
      // Whole blocks below, not pieces.
      EXPECT_EQ(file.writes.size(), (c.total + block - 1) / block);
    }
  }
}

// The large write leaves 3000 bytes and fails; as the cut is refused, nothing is written again.
// One by one, five pieces (2560 bytes) and 440 bytes of the sixth give the same 3000.
// writeGathered checks that DiskFull is reported, not the error of the refused cut.
TEST(GatheredWrites, FileThatCannotBeCutBackKeepsWhatTheDiskTookAndTheFirstFailure) {
  const std::vector<std::string> pieces = piecesOf(2 * GatheredWrites::kBlockSize);
  SmallFile file;
  file.room = 3000;
  file.refusesCut = true;
  const Outcome gathered = writeGathered(file, pieces);
  EXPECT_NE(gathered.failedPiece, -1);
  SmallFile roomy;
  roomy.room = 3000;
  EXPECT_EQ(gathered.bytes, writeOneByOne(roomy, pieces).bytes);
}

TEST(GatheredWrites, PiecesOfABlockOrMoreGoBelowAsTheyAreAfterWhatWasGathered) {
  SmallFile file;
  file.room = 1u << 24;
  GatheredWrites gathered;
  auto writeAll = [&](const char* data, std::size_t size, FailureCode* failure) {
    return file.writeAll(data, size, failure);
  };
  auto cutBack = [&](std::uint64_t offset, FailureCode* failure) {
    return file.cutBack(offset, failure);
  };
  const std::string small(100, 's');
  const std::string large(GatheredWrites::kBlockSize, 'L');
  FailureCode failure = FailureCode::PathFileAccessError;
  ASSERT_TRUE(gathered.write(small.data(), small.size(), &failure, writeAll, cutBack));
  ASSERT_TRUE(gathered.write(large.data(), large.size(), &failure, writeAll, cutBack));
  ASSERT_TRUE(gathered.write(small.data(), small.size(), &failure, writeAll, cutBack));
  // The large piece first pushed out the 100 bytes held, which keeps the order, then went straight
  // through; the last small piece is still held and has no write yet.
  EXPECT_EQ(file.writes, (std::vector<std::size_t>{100, GatheredWrites::kBlockSize}));
  ASSERT_TRUE(gathered.flush(&failure, writeAll, cutBack));
  EXPECT_EQ(file.bytes, small + large + small);
  // A file cut to zero length forgets what was gathered and starts again.
  ASSERT_TRUE(gathered.write(small.data(), small.size(), &failure, writeAll, cutBack));
  gathered.forget();
  // forget() resets only the gatherer's own counts, so the test empties the file itself.
  file.bytes.clear();
  file.at = 0;
  ASSERT_TRUE(gathered.write(large.data(), 10, &failure, writeAll, cutBack));
  ASSERT_TRUE(gathered.flush(&failure, writeAll, cutBack));
  EXPECT_EQ(file.bytes, large.substr(0, 10));
}

}  // namespace
}  // namespace bbs
