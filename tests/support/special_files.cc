/*
 * Builds, once on first use, a table that pairs names of non-regular files with functions that
 * create them at a given path, so that a test can loop over the kinds and pass over one whose
 * function returns false.
 */
#include "tests/support/special_files.h"

#include <sys/socket.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/sysmacros.h>  // makedev, which other systems declare in sys/types.h
#endif
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace bbs::testing {

namespace fs = std::filesystem;

const std::vector<SpecialFile>& specialFiles() {
  static const std::vector<SpecialFile> files = {
      {"a named pipe", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
      {"a socket",
       [](const fs::path& p) {
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // sun_path must hold the terminating NUL too, so a path exactly as long as the array is
         // already refused.
         if (p.string().size() >= sizeof address.sun_path) return false;
         std::strcpy(address.sun_path, p.c_str());
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         ::close(fd);
         return bound;
       }},
      {"a device",
       [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
      {"a folder", [](const fs::path& p) { return fs::create_directory(p); }},
  };
  return files;
}

}  // namespace bbs::testing
