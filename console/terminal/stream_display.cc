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

/// How many leading characters the two texts share.
std::size_t commonStart(const std::string& first, const std::string& second) {
  std::size_t at = 0;
  while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
  return at;
}

}  // namespace

StreamDisplay::StreamDisplay(int fileDescriptor, bool echoReplies)
    : fileDescriptor_(fileDescriptor), echoReplies_(echoReplies) {
  transcript_.replyEchoed = echoReplies;
}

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

void StreamDisplay::write(const std::string& bytes) {
  if (bytes.empty()) return;
  writeAll(fileDescriptor_, bytes);
  atLineStart_ = bytes.back() == '\n';
}

void StreamDisplay::writeOut() {
  if (transcript_.characters.empty()) return;
  endEcho();
  bytes_ = streamBytes(transcript_.characters);
  transcript_.characters.clear();
  write(bytes_);
}

void StreamDisplay::endEcho() {
  if (!echoing_) return;
  echoing_ = false;
  write(streamBytes(echoed_.substr(echoCursor_)));
  echoed_.clear();
  echoCursor_ = 0;
}

void StreamDisplay::echoReply() {
  const std::string& reply = transcript_.reply;
  echoing_ = true;
  std::string out;
  // Back to the first character that changes, or on to it.
  const std::size_t first = std::min(commonStart(echoed_, reply), reply.size());
  if (echoCursor_ > first) {
    out.append(echoCursor_ - first, '\b');
  } else {
    out += streamBytes(echoed_.substr(echoCursor_, first - echoCursor_));
  }
  // The reply from there, blanks over what it no longer covers, then back
  // to the edit position.
  out += streamBytes(reply.substr(first));
  std::size_t end = reply.size();
  if (echoed_.size() > end) {
    out.append(echoed_.size() - end, ' ');
    end = echoed_.size();
  }
  const std::size_t position = std::min(transcript_.editPosition, reply.size());
  out.append(end - position, '\b');
  echoed_ = reply;
  echoCursor_ = position;
  if (!out.empty()) writeAll(fileDescriptor_, out);
  atLineStart_ = false;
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
  if (echoReplies_ && transcript_.typing) echoReply();
  clock_.shown();
}

void StreamDisplay::finish(const Screen&) {
  writeOut();
  endEcho();
  if (!atLineStart_) write("\n");
}

}  // namespace bbs
