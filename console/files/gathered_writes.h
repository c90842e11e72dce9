// The pieces written to a file gathered into large writes: where the
// channels' 512-byte blocks meet the disk, the same bytes in a hundredth of
// the system calls.  Each disk's file keeps one for a file that no one sees
// before it is closed (an output's replacement, a work file), and writes
// out what it holds before any point where the pieces written one by one
// would be seen: its close, its flush, a cut.
//
// What a failure leaves is what writing each piece at once would have left:
// when a large write fails, the file is cut back to where the gathered
// bytes begin and they are written again piece by piece, as they were
// given, so that the disk takes the same bytes and the first piece it
// refuses is the failure reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "console/base/failure.h"

namespace bbs {

class GatheredWrites {
 public:
  /// How many bytes are gathered before they go to the file in one write.
  static constexpr std::size_t kBlockSize = 64 * 1024;
  /// How many pieces are gathered at most: a block of 512-byte pieces.
  static constexpr std::size_t kMostPieces = kBlockSize / 512;

  /// Takes the piece, which is written to the file later, or at once when
  /// no memory is left for the block.  writeAll(data, size, failure)
  /// writes bytes to the file's current place and says whether the disk
  /// took them all; cutBack(offset, failure) cuts the file to that many
  /// bytes and goes there.  A piece of a block or more is written as it
  /// is, after what was gathered.  False with the failure when the write
  /// that the piece or an earlier one needed failed: the file then holds
  /// what writing every piece at once would have left in it.
  template <typename WriteAll, typename CutBack>
  bool write(const char* data, std::size_t size, FailureCode* failure, WriteAll&& writeAll,
             CutBack&& cutBack) {
    if (size > kBlockSize - held_ || pieces_ == kMostPieces) {
      if (!flush(failure, writeAll, cutBack)) return false;
    }
    if (!block_ && size < kBlockSize) block_.reset(new (std::nothrow) char[kBlockSize]);
    if (!block_ || size >= kBlockSize) return writePiece(data, size, failure, writeAll);
    std::memcpy(block_.get() + held_, data, size);
    held_ += size;
    pieceEnds_[pieces_++] = static_cast<std::uint32_t>(held_);
    return true;
  }

  /// Writes out what is gathered; false with the failure as write() says.
  /// Nothing is held afterwards either way.
  template <typename WriteAll, typename CutBack>
  bool flush(FailureCode* failure, WriteAll&& writeAll, CutBack&& cutBack) {
    if (held_ == 0) return true;
    const std::size_t held = held_;
    const std::size_t pieces = pieces_;
    held_ = pieces_ = 0;
    if (writeAll(block_.get(), held, failure)) {
      onDisk_ += held;
      return true;
    }
    // The disk took part of the block at most: the same bytes again, a
    // piece at a time, from where the block began.  Where the file cannot
    // be cut back, what the disk took stays and the failure is the first.
    FailureCode first = *failure;
    if (!cutBack(onDisk_, failure)) {
      *failure = first;
      return false;
    }
    std::size_t begin = 0;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
      const std::size_t end = pieceEnds_[piece];
      if (!writeAll(block_.get() + begin, end - begin, failure)) return false;
      onDisk_ += end - begin;
      begin = end;
    }
    return true;
  }

  /// Forgets what is gathered and counts the file empty, as when it is cut
  /// to zero length.
  void forget() { held_ = pieces_ = onDisk_ = 0; }

  /// Forgets what is gathered without writing it (the file is dropped).
  void drop() { held_ = pieces_ = 0; }

 private:
  template <typename WriteAll>
  bool writePiece(const char* data, std::size_t size, FailureCode* failure,
                  WriteAll& writeAll) {
    if (!writeAll(data, size, failure)) return false;
    onDisk_ += size;
    return true;
  }

  std::unique_ptr<char[]> block_;
  std::size_t held_ = 0;    // bytes gathered and not yet written
  std::size_t pieces_ = 0;  // how many pieces they are
  std::uint32_t pieceEnds_[kMostPieces] = {};  // where each piece ends in the block
  std::uint64_t onDisk_ = 0;  // bytes written to the file, where the block begins
};

}  // namespace bbs
