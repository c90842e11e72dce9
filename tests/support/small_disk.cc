/*
 * Mounts a size-limited tmpfs over the directory in the constructor and detaches it in the
 * destructor. A refused mount throws nothing: it leaves mounted_ false and the reason in why_, and
 * the destructor then has nothing to unmount.
 */
#include "tests/support/small_disk.h"

#ifdef __linux__
#include <sys/mount.h>
#endif

#include <cerrno>
#include <cstring>

namespace bbs::testing {

SmallDisk::SmallDisk(const std::filesystem::path& directory, std::size_t bytes)
    : directory_(directory) {
#ifdef __linux__
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    why_ = std::string("cannot mount a small tmpfs (needs root): ") + std::strerror(errno);
  }
#else
  why_ = "a small tmpfs is Linux's alone";
#endif
}

SmallDisk::~SmallDisk() {
  // Detached, so that a program still holding a file there cannot keep it.
#ifdef __linux__
  if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
#endif
}

}  // namespace bbs::testing
