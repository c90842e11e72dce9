#include "console/terminal/stream_display.h"

#include <unistd.h>

#include <cerrno>

#include "console/base/cp437.h"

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

std::string StreamDisplay::streamBytes(const std::string& characters) {
  std::string bytes;
  bytes.reserve(characters.size());
  for (char c : characters) {
    const auto code = static_cast<unsigned char>(c);
    if (code == '\n' || (code >= 32 && code < 127)) {
      bytes += c;
    } else {
      bytes += cp437Utf8(code);
    }
  }
  return bytes;
}

void StreamDisplay::writeOut() {
  if (transcript_.characters.empty()) return;
  bytes_ = streamBytes(transcript_.characters);
  transcript_.characters.clear();
  writeAll(fileDescriptor_, bytes_);
}

void StreamDisplay::update(const Screen&) {
  if (transcript_.characters.empty()) return;
  if (transcript_.characters.size() >= kHoldLimit || clock_.due()) {
    writeOut();
    clock_.shown();
  }
}

void StreamDisplay::show(const Screen&, CursorShape) {
  writeOut();
  clock_.shown();
}

}  // namespace bbs
