/*
 * Waits for changes to files up to a deadline, by one of two sets of definitions. With inotify,
 * each constructor sets its watch at once, so that what happens before the wait is queued in the
 * descriptor; the waits then sleep in readNotices and look again after each batch of notices.
 * Without it, a folder is listed over and over, and an opening is never reported. In both, a
 * negative `descriptor_` marks a watch that failed, and a wait on it gives false at once.
 */
#include "tests/support/file_events.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#ifdef __linux__
#include <sys/inotify.h>
#endif

namespace bbs::testing {

#ifdef __linux__

namespace {

/// Reads the watch's waiting notices into the buffer, waiting for one
/// until the deadline: the bytes read, or 0 at the deadline or a failure.
ssize_t readNotices(int descriptor, char* buffer, std::size_t size,
                    std::chrono::steady_clock::time_point deadline) {
  // The descriptor does not block, so whatever is queued is read first, even when the deadline has
  // passed; only an empty queue leads to the poll.
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, size);
    if (got > 0) return got;
    if (got < 0 && errno != EAGAIN && errno != EINTR) return 0;
    // The cast drops the fraction: with 5.7 ms left it gives 5, and the 1 added below lets the
    // poll last 6 ms instead of waking just short of the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    pollfd ready{descriptor, POLLIN, 0};
    ::poll(&ready, 1, static_cast<int>(left.count()) + 1);
  }
}

/// True when one of the process's descriptors leads to the file.
bool holdsOpen(pid_t process, const std::filesystem::path& file) {
  std::error_code error;
  // The links under /proc show the resolved path, so the file's own links must be resolved before
  // the two are compared.
  const auto target = std::filesystem::canonical(file, error);
  if (error) return false;
  const std::filesystem::path descriptors =
      std::filesystem::path("/proc") / std::to_string(process) / "fd";
  for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
    // A descriptor may be closed between the listing and this look; its failure gives an empty
    // path, which matches nothing, and the search goes on.
    std::error_code linkError;
    if (std::filesystem::read_symlink(entry.path(), linkError) == target) return true;
  }
  return false;
}

}  // namespace

FolderWatch::FolderWatch(const std::filesystem::path& folder) : folder_(folder) {
  descriptor_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (descriptor_ >= 0 &&
      ::inotify_add_watch(descriptor_, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
}

FolderWatch::~FolderWatch() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool FolderWatch::waitFor(const std::string& name, std::chrono::steady_clock::time_point deadline) {
  if (descriptor_ < 0) return false;
  // A file that came before the wait, or even before the watch, counts here. An empty name skips
  // this look, since it asks for a file that is new.
  if (!name.empty() && std::filesystem::exists(folder_ / name)) return true;
  // Holds at least 16 notices with names of the greatest length, aligned because the bytes are
  // read in place as inotify_event.
  alignas(inotify_event) char notices[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  for (;;) {
    const ssize_t got = readNotices(descriptor_, notices, sizeof notices, deadline);
    if (got <= 0) return false;
    for (ssize_t at = 0; at < got;) {
      const auto* notice = reinterpret_cast<const inotify_event*>(notices + at);
      const bool comesIn = (notice->mask & (IN_CREATE | IN_MOVED_TO)) != 0;
      if (comesIn && (name.empty() || (notice->len > 0 && name == notice->name))) return true;
      // Notices differ in length: each is the fixed part and then `len` bytes of name, padding
      // included.
      at += static_cast<ssize_t>(sizeof(inotify_event) + notice->len);
    }
  }
}

// IN_MASK_ADD joins the new events to those the constructor asked for; without it they would
// replace them, and files coming in would no longer be heard.
bool FolderWatch::waitUntil(const std::function<bool()>& holds,
                            std::chrono::steady_clock::time_point deadline) {
  // Writes and removals are heard from here on, before the first look, so
  // that none after it is missed; a watch that only waits for files coming
  // in never hears them, and so never has its queue of notices filled by
  // them.
  if (descriptor_ < 0 ||
      ::inotify_add_watch(descriptor_, folder_.c_str(),
                          IN_MODIFY | IN_DELETE | IN_MOVED_FROM | IN_MASK_ADD) < 0) {
    return false;
  }
  alignas(inotify_event) char notices[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  while (!holds()) {
    // A full queue of notices is a notice too: each wakes a look.
    if (readNotices(descriptor_, notices, sizeof notices, deadline) <= 0) return holds();
  }
  return true;
}

OpenWatch::OpenWatch(const std::filesystem::path& file) : file_(file) {
  descriptor_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (descriptor_ >= 0 && ::inotify_add_watch(descriptor_, file.c_str(), IN_OPEN) < 0) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
}

OpenWatch::~OpenWatch() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool OpenWatch::waitUntilOpenedBy(pid_t process, std::chrono::steady_clock::time_point deadline) {
  if (descriptor_ < 0) return false;
  alignas(inotify_event) char notices[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  // A notice of an opening does not tell which process made it, so each batch only prompts another
  // look at the process's descriptors.
  while (!holdsOpen(process, file_)) {
    if (readNotices(descriptor_, notices, sizeof notices, deadline) <= 0) return false;
  }
  return true;
}

#else

FolderWatch::FolderWatch(const std::filesystem::path& folder) : folder_(folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    namesAtStart_.insert(entry.path().filename().string());
  }
  // Here 0 is only a mark that the folder could be listed; no descriptor is open, and the
  // destructor closes none.
  if (!error) descriptor_ = 0;
}

FolderWatch::~FolderWatch() = default;

bool FolderWatch::waitFor(const std::string& name, std::chrono::steady_clock::time_point deadline) {
  if (descriptor_ < 0) return false;
  for (;;) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
      const std::string found = entry.path().filename().string();
      // With an empty name, a file counts when its name was not there at the start, so one removed
      // and made again under its old name does not.
      if (name.empty() ? namesAtStart_.count(found) == 0 : found == name) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool FolderWatch::waitUntil(const std::function<bool()>& holds,
                            std::chrono::steady_clock::time_point deadline) {
  if (descriptor_ < 0) return false;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= deadline) return holds();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

OpenWatch::OpenWatch(const std::filesystem::path& file) : file_(file) {}

OpenWatch::~OpenWatch() = default;

bool OpenWatch::waitUntilOpenedBy(pid_t, std::chrono::steady_clock::time_point) { return false; }

#endif

}  // namespace bbs::testing
