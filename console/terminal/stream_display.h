// The display when standard output is not a terminal: everything printed
// goes out as a stream of the printed characters and line ends, with no
// escape sequences, so that a run can be scripted and its output read.
//
// What the stream holds follows the rules of console/screen/transcript.h;
// the display writes it out at a bounded rate and whenever the screen must
// be shown.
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

 private:
  void writeOut();

  int fileDescriptor_;
  Transcript transcript_;
  FrameClock clock_;
};

}  // namespace bbs
