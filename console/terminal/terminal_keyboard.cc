/*
 * Turns terminal bytes into the program's keys through libtermkey. Bytes pass a guard before they
 * enter libtermkey's buffer; the decoder then takes events out and maps them to code page 437
 * characters or named keys. The keyboard drives this in a loop: it asks for a key, waits for more
 * bytes when a sequence is incomplete, and forces a decision when the wait runs out. The end of
 * input is remembered apart from the buffer, so that keys already received are delivered first.
 */
#include "console/terminal/terminal_keyboard.h"

#include <poll.h>
#include <termios.h>
#include <termkey.h>
#include <unistd.h>

#include <cerrno>

#include "console/base/cp437.h"
#include "console/base/stop_signals.h"

namespace bbs {

namespace {

// NOTERMIOS keeps libtermkey from changing the terminal's modes; CONVERTKP makes keypad keys
// arrive as the plain characters they stand for.
constexpr int kFlags = TERMKEY_FLAG_NOTERMIOS | TERMKEY_FLAG_CONVERTKP;

// RAW makes libtermkey report a high byte as its own value, which translate relies on when utf8_
// is false.
int encodingFlag(bool utf8) { return utf8 ? TERMKEY_FLAG_UTF8 : TERMKEY_FLAG_RAW; }

/// The control character that Ctrl and the character make, or -1.
int controlCharacter(long codepoint) {
  // Lower case counts from 1, so 'a' gives 1; the range below subtracts 64, so '[' (91) gives 27,
  // the code of Esc.
  if (codepoint >= 'a' && codepoint <= 'z') return static_cast<int>(codepoint - 'a' + 1);
  if (codepoint >= '@' && codepoint <= '_') return static_cast<int>(codepoint - '@');
  if (codepoint == ' ') return 0;
  return -1;
}

// Alt makes any of these keys Unassigned. Modifiers that a case does not test are dropped, so
// Ctrl+Up is still Up, whereas Shift+Left is Unassigned.
Key fromKeySymbol(TermKeySym symbol, int modifiers) {
  const bool ctrl = (modifiers & TERMKEY_KEYMOD_CTRL) != 0;
  const bool shift = (modifiers & TERMKEY_KEYMOD_SHIFT) != 0;
  const bool alt = (modifiers & TERMKEY_KEYMOD_ALT) != 0;
  if (alt) return Key::named(KeyName::Unassigned);
  switch (symbol) {
    case TERMKEY_SYM_ENTER: return Key::character(kEnterCode);
    case TERMKEY_SYM_TAB: return shift ? Key::named(KeyName::ShiftTab) : Key::character(kTabCode);
    case TERMKEY_SYM_BACKSPACE:
    // DEL is the byte 127 that many Backspace keys send; the editing key is DELETE, further down.
    case TERMKEY_SYM_DEL: return Key::character(kBackspaceCode);
    case TERMKEY_SYM_ESCAPE: return Key::character(kEscapeCode);
    case TERMKEY_SYM_SPACE: return Key::character(ctrl ? 0 : ' ');
    case TERMKEY_SYM_UP: return Key::named(KeyName::Up);
    case TERMKEY_SYM_DOWN: return Key::named(KeyName::Down);
    case TERMKEY_SYM_LEFT: return Key::named(ctrl ? KeyName::CtrlLeft : shift ? KeyName::Unassigned : KeyName::Left);
    case TERMKEY_SYM_RIGHT: return Key::named(ctrl ? KeyName::CtrlRight : shift ? KeyName::Unassigned : KeyName::Right);
    case TERMKEY_SYM_HOME: return Key::named(ctrl ? KeyName::CtrlHome : KeyName::Home);
    case TERMKEY_SYM_END: return Key::named(ctrl ? KeyName::CtrlEnd : KeyName::End);
    case TERMKEY_SYM_PAGEUP: return Key::named(ctrl ? KeyName::CtrlPageUp : KeyName::PageUp);
    case TERMKEY_SYM_PAGEDOWN: return Key::named(ctrl ? KeyName::CtrlPageDown : KeyName::PageDown);
    case TERMKEY_SYM_INSERT: return Key::named(KeyName::Insert);
    case TERMKEY_SYM_DELETE: return Key::named(KeyName::Delete);
    default: return Key::named(KeyName::Unassigned);
  }
}

}  // namespace

// termkey_new returns null on failure; the decoder then stays usable but empty, and next answers
// End.
TerminalKeyDecoder::TerminalKeyDecoder(int descriptor, bool utf8)
    : termKey_(termkey_new(descriptor, kFlags | encodingFlag(utf8))),
      utf8_(utf8),
      descriptor_(descriptor),
      guard_(utf8) {}

// An abstract instance has no descriptor to read, so its bytes come through feed.
TerminalKeyDecoder::TerminalKeyDecoder(const char* terminalType, bool utf8)
    : termKey_(termkey_new_abstract(terminalType, kFlags | encodingFlag(utf8))),
      utf8_(utf8),
      guard_(utf8) {}

TerminalKeyDecoder::~TerminalKeyDecoder() {
  if (termKey_ != nullptr) termkey_destroy(termKey_);
}

// Needs a non-null termKey_, which both callers check. The reserve of twice the input matches the
// halved room in readAvailable.
void TerminalKeyDecoder::push(std::string_view bytes) {
  std::string guarded;
  guarded.reserve(2 * bytes.size());
  guard_.pass(bytes, guarded);
  // readAvailable reads no more than fits once guarded; feeding is for
  // tests, which feed little at a time.
  termkey_push_bytes(termKey_, guarded.data(), guarded.size());
}

void TerminalKeyDecoder::feed(std::string_view bytes) {
  if (termKey_ != nullptr) push(bytes);
}

// False means there is no decoder or the read failed for good. End of file returns true and sets
// closed_, so that next can still hand out the buffered keys before it reports End.
bool TerminalKeyDecoder::readAvailable() {
  if (termKey_ == nullptr) return false;
  if (closed_) return true;
  // Read here rather than through libtermkey, so that every byte passes the
  // guard; never more than its buffer has room for once guarded, so that
  // none is lost.  With no room, next() gives up on the sequence held.
  char bytes[128];
  // Halved because the guard may lengthen what it passes: with 100 bytes free at most 50 are read,
  // and with 1 free none.
  std::size_t room = termkey_get_buffer_remaining(termKey_) / 2;
  if (room > sizeof bytes) room = sizeof bytes;
  if (room == 0) return true;
  const ssize_t got = ::read(descriptor_, bytes, room);
  // An interrupted read, or one with nothing to take, is no end: the caller simply tries again.
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) {
    closed_ = true;
    return true;
  }
  push(std::string_view(bytes, static_cast<std::size_t>(got)));
  return true;
}

int TerminalKeyDecoder::waitMilliseconds() const {
  return termKey_ == nullptr ? 0 : termkey_get_waittime(termKey_);
}

// Writes key only when it returns Result::Key, and looks at the event only for a result that
// carries one.
TerminalKeyDecoder::Result TerminalKeyDecoder::translate(int result, const void* termKeyKey,
                                                         Key& key) const {
  switch (result) {
    case TERMKEY_RES_NONE: return Result::None;
    case TERMKEY_RES_AGAIN: return Result::Pending;
    case TERMKEY_RES_EOF:
    case TERMKEY_RES_ERROR: return Result::End;
    default: break;
  }
  const auto& event = *static_cast<const TermKeyKey*>(termKeyKey);
  const bool ctrl = (event.modifiers & TERMKEY_KEYMOD_CTRL) != 0;
  const bool alt = (event.modifiers & TERMKEY_KEYMOD_ALT) != 0;
  switch (event.type) {
    case TERMKEY_TYPE_UNICODE: {
      const long codepoint = event.code.codepoint;
      if (alt) {
        key = Key::named(KeyName::Unassigned);
      } else if (ctrl) {
        const int control = controlCharacter(codepoint);
        key = control >= 0 ? Key::character(static_cast<unsigned char>(control))
                           : Key::named(KeyName::Unassigned);
      } else if (!utf8_ && codepoint < 256) {
        // Without UTF-8 the byte is taken as the key's code unchanged.
        key = Key::character(static_cast<unsigned char>(codepoint));
      } else {
        // Typed U+00E9 becomes code 130; a character that code page 437 lacks gives a negative
        // code and so an Unassigned key.
        const int code = unicodeToCp437(static_cast<char32_t>(codepoint));
        key = code >= 0 ? Key::character(static_cast<unsigned char>(code))
                        : Key::named(KeyName::Unassigned);
      }
      return Result::Key;
    }
    case TERMKEY_TYPE_KEYSYM:
      key = fromKeySymbol(event.code.sym, event.modifiers);
      return Result::Key;
    case TERMKEY_TYPE_FUNCTION:
      // Only plain F1 to F12 have a name; Shift+F1 or F13 is Unassigned, yet still counts as a
      // key.
      key = event.modifiers == 0 && event.code.number >= 1 && event.code.number <= 12
                ? Key::named(KeyName::Function, static_cast<std::uint8_t>(event.code.number))
                : Key::named(KeyName::Unassigned);
      return Result::Key;
    default:
      // Mouse, position and mode reports, and unknown sequences: not keys.
      return Result::None;
  }
}

int TerminalKeyDecoder::getKey(void* termKeyKey, bool force) {
  // libtermkey answers some malformed sequences with a key it never filled
  // in: such a key reads as an unknown sequence, which is no key.
  auto& event = *static_cast<TermKeyKey*>(termKeyKey);
  event = TermKeyKey{};
  event.type = TERMKEY_TYPE_UNKNOWN_CSI;
  const TermKeyResult result =
      force ? termkey_getkey_force(termKey_, &event) : termkey_getkey(termKey_, &event);
  // All room free means that libtermkey has consumed everything pushed, which is when the guard is
  // told so.
  if (termkey_get_buffer_remaining(termKey_) == termkey_get_buffer_size(termKey_)) {
    guard_.caughtUp();
  }
  return result;
}

// Takes one key without waiting. Pending asks the caller to wait for the rest of a sequence, None
// to wait for anything at all.
TerminalKeyDecoder::Result TerminalKeyDecoder::next(Key& key) {
  if (termKey_ == nullptr) return Result::End;
  for (;;) {
    TermKeyKey event;
    const int result = getKey(&event, false);
    const Result translated = translate(result, &event, key);
    // A report that is no key: look at what follows it.
    if (result == TERMKEY_RES_KEY && translated == Result::None) continue;
    // Once the terminal has gone no rest of a sequence can come, nor can it
    // when the buffer is too full to read it (a key held down that sends
    // the start of a sequence, Esc say, faster than the wait).
    if (translated == Result::Pending &&
        (closed_ || termkey_get_buffer_remaining(termKey_) < 2)) {
      return flushPending(key);
    }
    // Reached only with nothing left to decode, so End never overtakes a buffered key.
    if (closed_ && translated == Result::None) return Result::End;
    return translated;
  }
}

// Forcing makes libtermkey settle for what it holds, so a lone Esc comes out as the Escape key
// instead of staying Pending.
TerminalKeyDecoder::Result TerminalKeyDecoder::flushPending(Key& key) {
  if (termKey_ == nullptr) return Result::End;
  for (;;) {
    TermKeyKey event;
    const int result = getKey(&event, true);
    const Result translated = translate(result, &event, key);
    if (result == TERMKEY_RES_KEY && translated == Result::None) continue;
    if (translated == Result::Pending || translated == Result::None) {
      return closed_ ? Result::End : Result::None;
    }
    return translated;
  }
}

TerminalKeyboard::TerminalKeyboard(int descriptor, bool utf8,
                                   std::shared_ptr<TerminalSession> session)
    : session_(std::move(session)), descriptor_(descriptor), decoder_(descriptor, utf8) {}

// Once ended_ is set it is never cleared, so later calls return EndOfInput at once.
Key TerminalKeyboard::readKey() {
  while (!ended_) {
    Key key;
    TerminalKeyDecoder::Result result = decoder_.next(key);
    if (result == TerminalKeyDecoder::Result::Pending) {
      // Zero means the wait passed without input, so the sequence is taken as complete; otherwise
      // the new bytes are read and decoding starts over.
      if (waitForInput(descriptor_, decoder_.waitMilliseconds()) == 0) {
        result = decoder_.flushPending(key);
      } else {
        if (!decoder_.readAvailable()) ended_ = true;
        continue;
      }
    }
    switch (result) {
      case TerminalKeyDecoder::Result::Key:
        return key;
      case TerminalKeyDecoder::Result::End:
        ended_ = true;
        break;
      case TerminalKeyDecoder::Result::None:
      case TerminalKeyDecoder::Result::Pending: {
        const short events = waitForInput(descriptor_, -1);
        // A hang-up or error is read too: the read delivers any bytes still queued, or else
        // reveals the end. With none of these events the loop just asks the decoder again.
        if ((events & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0 &&
            !decoder_.readAvailable()) {
          ended_ = true;
        }
        break;
      }
    }
  }
  return Key::named(KeyName::EndOfInput);
}

// The kernel's queue is emptied first, then the decoder: whole keys through next, and an
// unfinished sequence through flushPending.
void TerminalKeyboard::discardWaiting() {
  ::tcflush(descriptor_, TCIFLUSH);
  Key key;
  while (decoder_.next(key) == TerminalKeyDecoder::Result::Key) {
  }
  while (decoder_.flushPending(key) == TerminalKeyDecoder::Result::Key) {
  }
}

}  // namespace bbs
