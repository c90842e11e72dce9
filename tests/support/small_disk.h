// Test support: a disk that is nearly full, for the programs to run out of
// room on.  It is a tmpfs of a few pages mounted over a directory while the
// object lives; mounting needs root (CAP_SYS_ADMIN), so a test first asks
// whether it could be mounted and skips itself, with the reason, if not.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace bbs::testing {

class SmallDisk {
 public:
  /// Mounts a tmpfs of `bytes` (rounded up to whole pages) over the
  /// directory, which must exist and be empty.
  SmallDisk(const std::filesystem::path& directory, std::size_t bytes);
  /// Unmounts it, with all it holds.
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  /// True when the disk is mounted; otherwise why() says what refused it.
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  std::filesystem::path directory_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace bbs::testing
