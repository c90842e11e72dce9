// Waiting on files as the kernel tells of them, not by polling: a file
// coming into a folder or written there, a process opening a file.  On
// Linux the kernel's inotify tells; elsewhere a folder is looked at every
// 2 ms and an opening cannot be watched.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace bbs::testing {

/// Watches one folder for files created or moved into it, from the moment
/// it is made, so that no creation between the watch and the wait is lost;
/// and, once waitUntil is called, for writes to its files and their
/// removal too.
class FolderWatch {
 public:
  /// Watches the folder; a failed watch fails the test that waits on it.
  explicit FolderWatch(const std::filesystem::path& folder);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  /// Waits until a file of the name is in the folder (empty name: any new
  /// file), or until the deadline; true when it came in time.
  bool waitFor(const std::string& name, std::chrono::steady_clock::time_point deadline);

  /// Waits, looking again at each file created, moved in, written,
  /// removed or moved out in the folder, until `holds` is true, or until
  /// the deadline; true when it held in time.
  bool waitUntil(const std::function<bool()>& holds,
                 std::chrono::steady_clock::time_point deadline);

 private:
  std::filesystem::path folder_;
  int descriptor_ = -1;
  std::set<std::string> namesAtStart_;  // where there is no inotify: the folder's names when made
};

/// Watches a file (followed through links) for its openings, so that a
/// test can wait until a process holds it open.  Made before the process
/// starts, it misses no opening.
class OpenWatch {
 public:
  /// Watches the file for openings by any process.
  explicit OpenWatch(const std::filesystem::path& file);
  ~OpenWatch();
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  /// Waits, woken by each opening of the file, until the process has it
  /// open, or until the deadline; true when it came in time, false too
  /// when the file could not be watched.
  bool waitUntilOpenedBy(pid_t process, std::chrono::steady_clock::time_point deadline);

 private:
  std::filesystem::path file_;
  int descriptor_ = -1;
};

}  // namespace bbs::testing
