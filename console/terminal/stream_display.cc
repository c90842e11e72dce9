#include "console/terminal/stream_display.h"

#include <unistd.h>

#include <algorithm>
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

/// How many leading codes the two texts share.
std::size_t commonStart(const std::string& first, const std::string& second) {
  std::size_t at = 0;
  while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
  return at;
}

}  // namespace

StreamDisplay::StreamDisplay(int fileDescriptor, bool echoReplies)
    : fileDescriptor_(fileDescriptor),
      echoReplies_(echoReplies),
      clock_(kCatchUpIntervalMilliseconds) {
  transcript_.setRepliesEchoed(echoReplies);
}

StreamDisplay::~StreamDisplay() {
  transcript_.catchUp();
  writeOut();
}

void StreamDisplay::printPromptAgain() {
  // Only a prompt already on the terminal: one not shown yet is printed
  // whole by the next show anyway.
  if (!echoing_ || !transcript_.replying()) return;
  writeAll(fileDescriptor_, "\r" + Transcript::streamBytes(transcript_.prompt()));
  echoed_.clear();
  echoCursor_ = 0;
  echoReply();
}

void StreamDisplay::watchLine(std::function<void(bool lineOpen)> notice) {
  lineWatcher_ = std::move(notice);
  if (lineWatcher_) lineWatcher_(!atLineStart_);
}

void StreamDisplay::noteLineStart(bool atLineStart) {
  if (atLineStart == atLineStart_) return;
  atLineStart_ = atLineStart;
  if (lineWatcher_) lineWatcher_(!atLineStart_);
}

void StreamDisplay::soundBeeps(const Screen& screen) {
  if (screen.beepCount() == beepsSounded_) return;
  beepsSounded_ = screen.beepCount();
  // The bell prints nothing: where the line stands is unchanged.
  if (echoReplies_) writeAll(fileDescriptor_, "\a");
}

void StreamDisplay::write(const std::string& bytes) {
  if (bytes.empty()) return;
  writeAll(fileDescriptor_, bytes);
  noteLineStart(bytes.back() == '\n');
}

void StreamDisplay::writeOut() {
  if (transcript_.text().empty()) return;
  endEcho();
  write(transcript_.takeStreamBytes());
}

void StreamDisplay::endEcho() {
  if (!echoing_) return;
  echoing_ = false;
  write(Transcript::streamBytes(echoed_.substr(echoCursor_)));
  echoed_.clear();
  echoCursor_ = 0;
}

void StreamDisplay::echoReply() {
  const std::string& reply = transcript_.reply();
  echoing_ = true;
  std::string out;
  // Back to the first code that changes, or on to it over what is shown.
  const std::size_t first = commonStart(echoed_, reply);
  if (echoCursor_ > first) {
    out.append(echoCursor_ - first, '\b');
  } else {
    out += Transcript::streamBytes(echoed_.substr(echoCursor_, first - echoCursor_));
  }
  // The reply from there, blanks over what it no longer covers, then back
  // to the edit position.
  out += Transcript::streamBytes(reply.substr(first));
  const std::size_t end = std::max(reply.size(), echoed_.size());
  out.append(end - reply.size(), ' ');
  const std::size_t position = std::min(transcript_.editPosition(), reply.size());
  out.append(end - position, '\b');
  echoed_ = reply;
  echoCursor_ = position;
  writeAll(fileDescriptor_, out);
  noteLineStart(false);
}

void StreamDisplay::update(const Screen& screen) {
  // What is printed before the first question goes out with it, whatever
  // the machine's speed: the rows it asks above come first.
  if (shown_ && clock_.due()) {
    transcript_.catchUpToCursor();
    writeOut();
    soundBeeps(screen);
    clock_.shown();
  } else if (transcript_.text().size() >= kHoldLimit) {
    writeOut();  // a screen that scrolls a lot: its lines are not held long
  }
}

void StreamDisplay::show(const Screen& screen, CursorShape) {
  shown_ = true;
  transcript_.catchUp();
  writeOut();
  if (echoReplies_ && transcript_.replying()) echoReply();
  soundBeeps(screen);
  clock_.shown();
}

void StreamDisplay::finish(const Screen& screen) {
  transcript_.catchUp();
  writeOut();
  endEcho();
  soundBeeps(screen);
  if (!atLineStart_) write("\n");
}

}  // namespace bbs
