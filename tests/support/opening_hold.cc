/*
 * Stops another process at the moment it opens a chosen file, by asking the kernel for permission
 * notices on a folder and delaying one answer. The constructor sets up the watch, or leaves
 * notices_ at -1 with a reason in why_. waitForOpening reads the notices, answers those that do
 * not concern it and keeps the chosen one's descriptor in held_, so the opener stays blocked until
 * release answers it. Where __linux__ is not defined, the same members hold nothing and
 * waitForOpening returns false.
 */
#include "tests/support/opening_hold.h"

#ifdef __linux__
#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#endif

namespace bbs::testing {

#ifdef __linux__

namespace {

/// The name of the file an opening's descriptor (given with its notice)
/// leads to.
std::string openedName(int opened) {
  char link[PATH_MAX];
  const std::string self = "/proc/self/fd/" + std::to_string(opened);
  // readlink writes no terminating zero, so the string is built from the returned length;
  // /tmp/a/WORK.DAT gives WORK.DAT.
  const ssize_t length = ::readlink(self.c_str(), link, sizeof link - 1);
  if (length <= 0) return "";
  return std::filesystem::path(std::string(link, static_cast<std::size_t>(length)))
      .filename()
      .string();
}

}  // namespace

OpeningHold::OpeningHold(const std::filesystem::path& folder, const std::string& name,
                         int letThrough)
    : OpeningHold(
          folder, [name](const std::string& opened) { return opened == name; }, letThrough) {}

OpeningHold::OpeningHold(const std::filesystem::path& folder,
                         std::function<bool(const std::string& name)> isTheFile, int letThrough)
    : isTheFile_(std::move(isTheFile)), letThrough_(letThrough) {
  // Permission notices need the content class. Non-blocking reads let waitForOpening keep its
  // deadline and let release stop once the queue is empty.
  notices_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY);
  if (notices_ < 0) {
    why_ = std::string("fanotify cannot hold openings here: ") + std::strerror(errno);
    return;
  }
  // FAN_EVENT_ON_CHILD extends the mark to files directly in the folder, not to those in its
  // subfolders.
  if (::fanotify_mark(notices_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                      folder.c_str()) != 0) {
    // Set before the close, which may change errno.
    why_ = "fanotify cannot watch " + folder.string() + ": " + std::strerror(errno);
    ::close(notices_);
    notices_ = -1;
  }
}

OpeningHold::~OpeningHold() {
  release();
  if (notices_ >= 0) ::close(notices_);
}

bool OpeningHold::opensTheFile(int opened) const { return isTheFile_(openedName(opened)); }

void OpeningHold::allow(int opened) {
  fanotify_response answer{};
  answer.fd = opened;
  answer.response = FAN_ALLOW;
  // An interrupted write is tried again, since an unanswered opening would leave its process
  // blocked.
  while (::write(notices_, &answer, sizeof answer) < 0 && errno == EINTR) {
  }
  ::close(opened);
}

bool OpeningHold::waitForOpening(pid_t* opener, std::chrono::steady_clock::time_point deadline) {
  if (notices_ < 0 || held_ >= 0) return false;
  alignas(fanotify_event_metadata) char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(notices_, buffer, sizeof buffer);
    if (got > 0) {
      // The first opening is held; any others that came with it go on.
      ssize_t left = got;
      for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
           FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
        // The notice of an overflowed queue carries no descriptor, so there is nothing to answer.
        if (event->fd < 0) continue;
        // The count is tested last, so that only matching openings use it up: with letThrough 1,
        // the first match finds 1, leaves 0 and goes on, and the second finds 0 and is held.
        if (held_ < 0 && (event->mask & FAN_OPEN_PERM) && opensTheFile(event->fd) &&
            letThrough_-- == 0) {
          held_ = event->fd;
          *opener = event->pid;
        } else {
          allow(event->fd);
        }
      }
      if (held_ >= 0) return true;
      continue;
    }
    if (got < 0 && errno != EAGAIN && errno != EINTR) return false;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (wait.count() <= 0) return false;
    // The cast dropped the fraction: with 12.7 ms left, wait is 12 and the poll lasts up to 13, so
    // it does not wake just short of the deadline.
    pollfd ready{notices_, POLLIN, 0};
    ::poll(&ready, 1, static_cast<int>(wait.count()) + 1);
  }
}

void OpeningHold::release() {
  if (notices_ < 0) return;
  // No more holds: the mark goes first, then every opening still held
  // (the one waitForOpening took, and any that came since) goes on.
  ::fanotify_mark(notices_, FAN_MARK_FLUSH, 0, AT_FDCWD, nullptr);
  if (held_ >= 0) allow(held_);
  held_ = -1;
  alignas(fanotify_event_metadata) char buffer[4096];
  ssize_t got;
  while ((got = ::read(notices_, buffer, sizeof buffer)) > 0) {
    ssize_t left = got;
    for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
         FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
      if (event->fd >= 0) allow(event->fd);
    }
  }
  ::close(notices_);
  // From here ok() is false, waitForOpening returns at once and a second release, such as the
  // destructor's, does nothing.
  notices_ = -1;
}

#else

OpeningHold::OpeningHold(const std::filesystem::path& folder, const std::string&, int letThrough)
    : OpeningHold(folder, std::function<bool(const std::string&)>(), letThrough) {}

OpeningHold::OpeningHold(const std::filesystem::path&, std::function<bool(const std::string&)>,
                         int letThrough)
    : letThrough_(letThrough) {
  why_ = "no fanotify on this system to hold a file's openings";
}
bool OpeningHold::opensTheFile(int) const { return false; }
OpeningHold::~OpeningHold() = default;
void OpeningHold::allow(int) {}
bool OpeningHold::waitForOpening(pid_t*, std::chrono::steady_clock::time_point) { return false; }
void OpeningHold::release() {}

#endif

}  // namespace bbs::testing
