#include "console/terminal/stream_display.h"

#include <unistd.h>

#include <cerrno>

namespace bbs {

namespace {

/// Writes all the bytes, going on after interruptions; gives up silently
/// when the reader has gone, as there is nobody left to tell.
void writeAll(int fileDescriptor, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fileDescriptor, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

constexpr std::size_t kHoldLimit = 8192;

}  // namespace

StreamDisplay::StreamDisplay(int fileDescriptor) : fileDescriptor_(fileDescriptor) {}

StreamDisplay::~StreamDisplay() { writeOut(); }

void StreamDisplay::writeOut() {
  if (transcript_.text().empty()) return;
  writeAll(fileDescriptor_, transcript_.takeStreamBytes());
}

void StreamDisplay::update(const Screen&) {
  if (transcript_.text().empty()) return;
  if (transcript_.text().size() >= kHoldLimit || clock_.due()) {
    writeOut();
    clock_.shown();
  }
}

void StreamDisplay::show(const Screen&, CursorShape) {
  writeOut();
  clock_.shown();
}

}  // namespace bbs
