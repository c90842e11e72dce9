/*
 * Reads terminal bytes, feeds them to the decoder and returns its keys one at a time. A timed wait
 * separates a lone Esc from a longer sequence, while the wait for a new key is unlimited but wakes
 * regularly to check the size and redraw. Both waits and the reads share ended_, which stops
 * further waiting for a sequence once input is over.
 */
#include "console/terminal/terminal_keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "console/base/stop_signals.h"

namespace bbs {

int sequenceWaitMilliseconds(const char* escapeDelay) {
  if (escapeDelay == nullptr || *escapeDelay == '\0') return TerminalKeyDecoder::kWaitMilliseconds;
  char* end = nullptr;
  const long milliseconds = std::strtol(escapeDelay, &end, 10);
  // For "25ms" end stops at the 'm', so the value is refused; a number too large for long is
  // clamped by strtol and fails the range check.
  if (*end != '\0' || milliseconds < 1 || milliseconds > kLongestSequenceWait) {
    return TerminalKeyDecoder::kWaitMilliseconds;
  }
  return static_cast<int>(milliseconds);
}

TerminalKeyboard::TerminalKeyboard(int descriptor, bool utf8, const char* terminalType,
                                   std::shared_ptr<TerminalSession> session)
    : session_(std::move(session)),
      descriptor_(descriptor),
      decoder_(utf8, terminfoKeyStrings(terminalType)),
      cookedBytes_(session_ ? session_->cookedTypeAhead() : 0),
      sequenceWait_(sequenceWaitMilliseconds(std::getenv("ESCDELAY"))) {
  if (utf8) return;
  if (auto characters = localeEightBitCharacters()) decoder_.useEightBitCharacters(*characters);
}

bool TerminalKeyboard::readAvailable() {
  char bytes[4096];
  const ssize_t got = ::read(descriptor_, bytes, sizeof bytes);
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) return false;
  const auto count = static_cast<std::size_t>(got);
  // The count falls with every byte, not only with LFs: with 7 cooked bytes in a read of 9, a LF
  // in ninth place stays Ctrl-J.
  for (std::size_t at = 0; at < count && cookedBytes_ > 0; ++at, --cookedBytes_) {
    if (bytes[at] == '\n') bytes[at] = '\r';
  }
  decoder_.feed(std::string_view(bytes, count));
  return true;
}

bool TerminalKeyboard::wait(int milliseconds) {
  const bool unlimited = milliseconds < 0;
  for (;;) {
    // A wait without limit wakes now and then to look at the terminal's
    // size: a resize may come without SIGWINCH.  With a session a wake (a
    // redraw wanted) ends the wait too.
    const short events = waitForInput(
        descriptor_, unlimited ? kSizeCheckMilliseconds : milliseconds, session_ != nullptr);
    // The size is checked first, so that a resize found here is redrawn in the same pass.
    if (session_) {
      session_->noticeResize();
      session_->redrawIfWanted();
    }
    if (events != 0) return true;
    // Woken to redraw, or to look at the size: a wait without limit goes on.
    if (!unlimited) return false;
  }
}

Key TerminalKeyboard::readKey() {
  if (session_) session_->redrawIfWanted();
  while (true) {
    Key key;
    TerminalKeyDecoder::Result result = decoder_.next(key);
    if (result == TerminalKeyDecoder::Result::Pending && !ended_ && wait(sequenceWait_)) {
      if (!readAvailable()) ended_ = true;
      continue;
    }
    // Either the wait ran out or the input ended, so no more bytes are expected for this sequence.
    if (result == TerminalKeyDecoder::Result::Pending) result = decoder_.flushPending(key);
    if (result == TerminalKeyDecoder::Result::Key) return key;
    if (ended_) return Key::named(KeyName::EndOfInput);
    wait(-1);
    if (!readAvailable()) ended_ = true;
  }
}

void TerminalKeyboard::discardWaiting() {
  ::tcflush(descriptor_, TCIFLUSH);
  decoder_.clear();
  // The cooked bytes are gone with the queue; a count left over would turn a later Ctrl-J into
  // Enter.
  cookedBytes_ = 0;
}

}  // namespace bbs
