// The stream of what is printed, for a display that shows a stream instead
// of a screen (console/terminal/stream_display.h), and every rule of what
// that stream holds:
//
// - Each drawn character is its code page 437 code; each line end the screen
//   makes (printLine, printNumber, wrapping at column 80, the fit rule, CR
//   and LF codes) is '\n'.
// - Cursor moves, colours and clearing add nothing, except that a move to
//   another row and a clearScreen end the stream's line first when it holds
//   characters, so that texts meant for different rows never run together.
//   Blanks printed just before a cursor move or a clear are dropped: they
//   only blank cells (a row of blanks to clear it), and on a stream they
//   would run into the text that follows.
// - A beep adds nothing.
// - While a reply is typed nothing goes in; once it is complete, the reply's
//   characters go in once, behind its prompt and "? " (the edits that led to
//   it are not kept).  The console ends the line after it, or prints
//   "*Break*" behind a reply ended by a break.  A display that echoes the
//   reply while it is typed (the plain line mode) reads it as it stands
//   from here, and the complete reply then goes in as a line that holds
//   characters without adding them again.
// - On the stream each code is its glyph in UTF-8 (ASCII stays ASCII).
#pragma once

#include <cstddef>
#include <string>

#include "console/base/text.h"

namespace bbs {

class Transcript {
 public:
  /// A drawn character.
  void character(unsigned char code) {
    if (replying_) return;
    if (code == ' ') {
      ++heldBlanks_;
      return;
    }
    releaseBlanks();
    characters_ += static_cast<char>(code);
    lineOpen_ = true;
  }
  /// A run of drawn characters.
  void characters(const char* codes, std::size_t length) {
    if (replying_ || length == 0) return;
    std::size_t end = length;
    while (end > 0 && codes[end - 1] == ' ') --end;
    if (end > 0) {
      releaseBlanks();
      characters_.append(codes, end);
      lineOpen_ = true;
    }
    heldBlanks_ += length - end;
  }
  /// A line end of the screen.
  void lineEnd() {
    if (replying_) return;
    releaseBlanks();
    characters_ += '\n';
    lineOpen_ = false;
  }
  /// The cursor goes to another row, or the screen is cleared: ends the
  /// line when it holds characters.
  void leaveRow() {
    if (replying_) return;
    heldBlanks_ = 0;
    if (lineOpen_) lineEnd();
  }
  /// The cursor moves within its row.
  void moveWithinRow() {
    if (!replying_) heldBlanks_ = 0;
  }

  /// A reply is being typed: its echo and edits stay out.
  void beginReply() {
    releaseBlanks();  // the prompt's own
    replying_ = true;
    reply_.clear();
    editPosition_ = 0;
  }
  /// The reply as it stands while it is typed, and the edit position.
  void typed(const Text& reply, std::size_t editPosition) {
    reply_ = reply;
    editPosition_ = editPosition;
  }
  /// The reply is complete (or broken off): its characters go in, unless
  /// the display has echoed them.
  void endReply(const Text& reply) {
    replying_ = false;
    reply_.clear();
    if (!echoed_) {
      characters(reply.data(), reply.size());
    } else if (!reply.empty()) {
      lineOpen_ = true;
    }
  }

  /// Set by a display that echoes replies as they are typed.
  void setRepliesEchoed(bool echoed) { echoed_ = echoed; }
  /// True while a reply is being typed.
  bool replying() const { return replying_; }
  /// The reply typed so far and its edit position (while replying).
  const Text& reply() const { return reply_; }
  std::size_t editPosition() const { return editPosition_; }

  /// The stream's bytes for the codes.
  static std::string streamBytes(const std::string& codes);

  /// The codes so far, '\n' for each line end.
  const std::string& text() const { return characters_; }
  /// The stream's bytes for the codes so far, which are then dropped.
  std::string takeStreamBytes();

 private:
  /// The blanks held back go in: something follows them on their line.
  void releaseBlanks() {
    if (heldBlanks_ == 0) return;
    characters_.append(heldBlanks_, ' ');
    heldBlanks_ = 0;
    lineOpen_ = true;
  }

  std::string characters_;
  std::size_t heldBlanks_ = 0;  // blanks printed last, not yet in characters_
  bool lineOpen_ = false;  // characters were added since the last '\n'
  bool replying_ = false;
  bool echoed_ = false;
  Text reply_;
  std::size_t editPosition_ = 0;
};

}  // namespace bbs
