// The display when standard output is not a terminal, or is one that cannot
// address the cursor (the plain line mode): everything printed goes out as
// a stream of the printed characters and line ends, with no escape
// sequences, so that a run can be scripted and its output read.
//
// - Each drawn character is written as its code page 437 glyph in UTF-8
//   (ASCII stays ASCII); each line end the screen makes (printLine,
//   printNumber, wrapping at column 80, the fit rule, CR and LF codes) is
//   "\n".
// - Cursor moves, colours and clearing write nothing, except that a locate
//   to another row and a clearScreen end the stream's line first when it
//   holds characters, so that texts meant for different rows never run
//   together; blanks at the end of a line are not written.
// - A beep writes nothing.
// - A reply appears once it is complete, behind its prompt and "? ", as the
//   reply's characters followed by "\n" (the edits that led to it are not
//   shown); a reply ended by a break is followed by "*Break*".
// - In the plain line mode the reply is echoed while it is typed instead:
//   each change redraws it from its first changed character with only
//   backspaces, the characters and blanks, and leaves the terminal's cursor
//   at the edit position.
// - At the end the last line is ended if it holds characters.
#pragma once

#include <cstddef>
#include <string>

#include "console/screen/display.h"
#include "console/terminal/frame_clock.h"

namespace bbs {

class StreamDisplay : public Display {
 public:
  /// Writes to the file descriptor, which stays open; echoes replies while
  /// they are typed when told to.
  explicit StreamDisplay(int fileDescriptor, bool echoReplies = false);
  /// Writes out what is still held.
  ~StreamDisplay() override;

  void update(const Screen& screen) override;
  void show(const Screen& screen, CursorShape cursor) override;
  void finish(const Screen& screen) override;
  Transcript* transcript() override { return &transcript_; }

  /// The bytes a transcript stands for on the stream.
  static std::string streamBytes(const std::string& characters);

 private:
  void writeOut();
  /// Brings the echo on the terminal to the reply being typed.
  void echoReply();
  /// Moves the terminal's cursor behind the echo, which is then finished.
  void endEcho();
  void write(const std::string& bytes);

  int fileDescriptor_;
  bool echoReplies_;
  Transcript transcript_;
  FrameClock clock_;
  std::string bytes_;
  bool atLineStart_ = true;     // the last byte written was a line end (or none)
  bool echoing_ = false;        // a reply is echoed and not finished
  std::string echoed_;          // the reply's characters as the terminal shows them
  std::size_t echoCursor_ = 0;  // where in them the terminal's cursor stands
};

}  // namespace bbs
