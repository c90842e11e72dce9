/*
 * A background thread keeps a named pipe filled until a byte in a second, private pipe ends its
 * wait. Both pipes exist before the thread starts, and the destructor joins the thread before it
 * closes a descriptor, so the feeder never polls a closed one.
 */
#include "tests/support/endless_listing.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace bbs::testing {

EndlessListing::EndlessListing(const std::filesystem::path& path, std::string line)
    : line_(std::move(line)) {
  if (::mkfifo(path.c_str(), 0644) != 0 || ::pipe(wake_) != 0) return;
  for (int end : wake_) ::fcntl(end, F_SETFD, FD_CLOEXEC);
  pipe_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (pipe_ >= 0) feeder_ = std::thread([this] { feed(); });
}

EndlessListing::~EndlessListing() {
  stop();
  if (pipe_ >= 0) ::close(pipe_);
  for (int end : wake_) {
    if (end >= 0) ::close(end);
  }
}

void EndlessListing::stop() {
  if (!feeder_.joinable()) return;
  const char wake = 1;
  while (::write(wake_[1], &wake, 1) < 0 && errno == EINTR) {
  }
  feeder_.join();
}

void EndlessListing::feed() {
  // Many lines a write, so that the run is kept busy.
  std::string block;
  while (block.size() < 16384) block += line_;
  std::size_t put = 0;
  for (;;) {
    pollfd ready[2] = {{pipe_, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(ready, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready[1].revents & POLLIN) return;
    const ssize_t wrote = ::write(pipe_, block.data() + put, block.size() - put);
    if (wrote < 0 && errno != EAGAIN && errno != EINTR) return;
    // A write may take only part of the block; the next one goes on from that byte, and the
    // remainder brings `put` back to 0 at the block's end.
    if (wrote > 0) put = (put + static_cast<std::size_t>(wrote)) % block.size();
  }
}

}  // namespace bbs::testing
