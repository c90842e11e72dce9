// A regular file's bytes read ahead in large blocks and handed out in the
// pieces the caller asks for: where the channels' 512-byte blocks meet the
// disk, the same bytes in a hundredth of the system calls.  Each disk's
// file keeps one for a file it reads ahead (a regular one, never a pipe, a
// terminal or a device, from which nothing may be taken before it is
// wanted).  Nothing is read ahead past what one read of the file gives, so
// a file that grows while it is read is read as far as it has grown.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace bbs {

class ReadAhead {
 public:
  /// How much one read of the file below the caller's takes.
  static constexpr std::size_t kBlockSize = 64 * 1024;

  /// Up to size bytes into the buffer: those read ahead and not yet handed
  /// out, or, once they are used up, those of a new block read by
  /// readBlock(block, kBlockSize), which returns how many it read (0 at
  /// the end of the file, -1 for a failure, either passed on as it is).  A
  /// piece of a block or more, and any piece when no memory is left for
  /// the block, is read by readBlock into the buffer itself.
  template <typename ReadBlock>
  long read(char* buffer, std::size_t size, ReadBlock&& readBlock) {
    if (next_ == filled_ && size < kBlockSize) {
      if (!block_) block_.reset(new (std::nothrow) char[kBlockSize]);
      if (block_) {
        const long count = readBlock(block_.get(), kBlockSize);
        if (count <= 0) return count;
        next_ = 0;
        filled_ = static_cast<std::size_t>(count);
      }
    }
    if (next_ < filled_) {
      const std::size_t count = std::min(size, filled_ - next_);
      std::memcpy(buffer, block_.get() + next_, count);
      next_ += count;
      return static_cast<long>(count);
    }
    return readBlock(buffer, size);
  }

  /// Forgets the bytes read ahead, as when the file goes back to its start.
  void forget() { next_ = filled_ = 0; }

 private:
  std::unique_ptr<char[]> block_;
  std::size_t next_ = 0;    // the first byte of the block not handed out
  std::size_t filled_ = 0;  // how many bytes the block holds
};

}  // namespace bbs
