// The display when standard output is not a terminal: everything printed
// goes out as a stream of the printed characters and line ends, with no
// escape sequences, so that a run can be scripted and its output read.
//
// - Each drawn character is written as its code page 437 glyph in UTF-8
//   (ASCII stays ASCII); each line end the screen makes (printLine,
//   printNumber, wrapping at column 80, the fit rule, CR and LF codes) is
//   "\n".
// - Cursor moves, colours and clearing write nothing, except that a locate
//   to another row and a clearScreen end the stream's line first when it
//   holds characters, so that texts meant for different rows never run
//   together.
// - A beep writes nothing.
// - A reply appears once it is complete, behind its prompt and "? ", as the
//   reply's characters followed by "\n" (the edits that led to it are not
//   shown); a reply ended by a break is followed by "*Break*".
#pragma once

#include "console/screen/display.h"
#include "console/terminal/frame_clock.h"

namespace bbs {

class StreamDisplay : public Display {
 public:
  /// Writes to the file descriptor, which stays open.
  explicit StreamDisplay(int fileDescriptor);
  /// Writes out what is still held.
  ~StreamDisplay() override;

  void update(const Screen& screen) override;
  void show(const Screen& screen, CursorShape cursor) override;
  Transcript* transcript() override { return &transcript_; }

  /// The bytes a transcript stands for on the stream.
  static std::string streamBytes(const std::string& characters);

 private:
  void writeOut();

  int fileDescriptor_;
  Transcript transcript_;
  FrameClock clock_;
  std::string bytes_;
};

}  // namespace bbs
