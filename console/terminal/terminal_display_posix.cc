#include "console/terminal/terminal_display.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace bbs {

TerminalDisplay::TerminalDisplay(int descriptor, TerminalCapabilities capabilities,
                                 std::shared_ptr<TerminalSession> session)
    : descriptor_(descriptor),
      capabilities_(std::move(capabilities)),
      session_(std::move(session)) {
  bytes_.reserve(64 * 1024);
  if (session_) {
    session_->setEndHook(&TerminalDisplay::endFromCrash, this);
    session_->setRedrawHook(&TerminalDisplay::redrawFromSession, this);
  }
  tooSmall_ = !measure();
}

bool TerminalDisplay::measure() {
  if (!terminalSize(descriptor_, columns_, rows_)) {
    shadow_.rows = Screen::kRows;  // a size nobody can tell: assume the screen fits
    return true;
  }
  if (session_) session_->noteSize(columns_, rows_);
  shadow_.rows = std::min(rows_, Screen::kRows);
  return columns_ >= kMinimumColumns && rows_ >= kMinimumRows;
}

void TerminalDisplay::redraw() {
  if (finished_) return;
  tooSmall_ = !measure();
  // Nothing the terminal shows is known any more.
  TerminalShadow unknown;
  unknown.beeps = shadow_.beeps;
  unknown.rows = shadow_.rows;
  shadow_ = unknown;
  if (tooSmall_) {
    bytes_ += capabilities_.resetAttributes;
    bytes_ += capabilities_.clearScreen;
    bytes_ += tooSmallNotice(columns_, rows_);
    writeOut();
    noteEmergencyEnd();
    return;
  }
  if (lastScreen_ != nullptr) renderFrame(capabilities_, shadow_, *lastScreen_, cursor_, bytes_);
  writeOut();
  noteEmergencyEnd();
  clock_.shown();
}

void TerminalDisplay::noteEmergencyEnd() {
  if (!session_) return;
  std::string bytes = tooSmall_ || lastScreen_ == nullptr
                          ? emergencyEndBytes(capabilities_)
                          : emergencyEndBytes(capabilities_, shadow_, *lastScreen_);
  if (bytes == emergencyBytes_) return;
  emergencyBytes_ = std::move(bytes);
  session_->setEmergencyBytes(emergencyBytes_);
}

void TerminalDisplay::catchUpWithResize() {
  if (!session_) return;
  session_->noticeResize();
  if (TerminalSession::redrawWanted()) session_->redrawIfWanted();
}

void TerminalDisplay::redrawFromSession(void* display) {
  static_cast<TerminalDisplay*>(display)->redraw();
}

TerminalDisplay::~TerminalDisplay() {
  if (!finished_ && session_) session_->restore();
}

void TerminalDisplay::writeOut() {
  std::size_t done = 0;
  while (done < bytes_.size()) {
    const ssize_t wrote = ::write(descriptor_, bytes_.data() + done, bytes_.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;  // the terminal has gone; nothing left to show
    done += static_cast<std::size_t>(wrote);
  }
  bytes_.clear();
}

void TerminalDisplay::update(const Screen& screen) {
  lastScreen_ = &screen;
  // Reading the clock costs more than most screen operations do: it is read
  // at every few updates only, which delays a due frame by as many
  // operations, a matter of microseconds while the program prints.
  if (++updatesSinceClock_ < kUpdatesPerClockReading) return;
  updatesSinceClock_ = 0;
  if (TerminalSession::redrawWanted() && session_) session_->redrawIfWanted();
  if (!clock_.due()) return;
  catchUpWithResize();
  if (tooSmall_) {
    clock_.shown();  // the size is looked at again a frame later
    return;
  }
  // While the program prints the cursor stays hidden.
  renderFrame(capabilities_, shadow_, screen, CursorShape::Hidden, bytes_);
  writeOut();
  noteEmergencyEnd();
  clock_.shown();
}

void TerminalDisplay::show(const Screen& screen, CursorShape cursor) {
  lastScreen_ = &screen;
  cursor_ = cursor;
  catchUpWithResize();
  if (tooSmall_) return;
  renderFrame(capabilities_, shadow_, screen, cursor, bytes_);
  writeOut();
  noteEmergencyEnd();
  clock_.shown();
}

void TerminalDisplay::finish(const Screen& screen) {
  if (finished_) return;
  lastScreen_ = &screen;
  catchUpWithResize();
  finished_ = true;
  if (tooSmall_) {
    // The screen cannot be shown, and the program ends now: its last rows
    // (the final message, or the failure report) go below the notice as
    // plain text, so that the operator still learns how the run ended.
    bytes_ += capabilities_.resetAttributes;
    bytes_ += "\r\n";
    const int room = std::max(1, std::min(kPlainRowsAtMost, rows_ - 2));
    for (const std::string& row : plainLastRows(screen, room, columns_, capabilities_.utf8)) {
      bytes_ += "\r\n";
      bytes_ += row;
    }
    bytes_ += emergencyEndBytes(capabilities_);
  } else {
    renderEnd(capabilities_, shadow_, screen, bytes_);
  }
  writeOut();
  if (session_) session_->restore();
}

void TerminalDisplay::endFromCrash(void* display) {
  auto* self = static_cast<TerminalDisplay*>(display);
  if (self->lastScreen_ != nullptr) self->finish(*self->lastScreen_);
}

}  // namespace bbs
