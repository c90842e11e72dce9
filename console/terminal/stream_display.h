// The display when standard output is not a terminal, or is a terminal
// that cannot address the cursor (the plain line mode): everything printed
// goes out as a stream of the printed characters and line ends, with no
// escape sequences, so that a run can be scripted and its output read.
//
// What the stream holds follows the rules of console/screen/transcript.h:
// the screen's rows as they change.  While the program prints, the display
// catches up with the screen four times a second (the rows up to the
// cursor's), from the first key wait on, so that a counter printed for
// every line of a long listing costs a few lines a second; it always
// catches up before a key is awaited and at the end.  At the end the last
// line is ended when it holds characters.
// In the plain line mode the reply is echoed while it is typed: each change
// redraws it from its first changed character with nothing but backspaces,
// the characters and blanks, and leaves the terminal's cursor at the edit
// position; whatever follows is written behind the whole reply.  A beep
// sounds as the terminal's bell (BEL), which prints nothing.  After a stop
// and a continue the terminal shows whatever the shell printed meanwhile:
// the wiring calls printPromptAgain from the terminal session's continue
// hook, and the prompt and the reply so far are printed again from the
// line's start (a carriage return: the shell leaves its cursor at the start
// of a line of its own), the terminal's cursor at the edit position.  So
// that the shell's words at a stop start a line of their own, the wiring
// has the session end an open line then (watchLine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "console/screen/display.h"
#include "console/terminal/frame_clock.h"

namespace bbs {

class StreamDisplay : public Display {
 public:
  /// Writes to the file descriptor, which stays open; echoes replies while
  /// they are typed, and sounds beeps, when told to (the line mode of a
  /// terminal).
  explicit StreamDisplay(int fileDescriptor, bool echoReplies = false);
  /// Writes out what is still held.
  ~StreamDisplay() override;

  void update(const Screen& screen) override;
  void show(const Screen& screen, CursorShape cursor) override;
  void finish(const Screen& screen) override;
  Transcript* transcript() override { return &transcript_; }

  /// While a reply is echoed: the prompt and the reply so far printed again
  /// from the start of the terminal's line, its cursor at the edit
  /// position; nothing otherwise.
  void printPromptAgain();

  /// Calls `notice` whenever the terminal's last line opens (true) or is
  /// ended (false), so that an end by a signal or a stop can end it first.
  void watchLine(std::function<void(bool lineOpen)> notice);

 private:
  void writeOut();
  void write(const std::string& bytes);
  /// Brings the echo on the terminal to the reply as it stands.
  void echoReply();
  /// Moves the terminal's cursor behind the echo, which is then finished.
  void endEcho();
  /// Notes whether the last line is ended, telling the watcher of a change.
  void noteLineStart(bool atLineStart);
  /// Sounds the bell once for the beeps counted since it last sounded.
  void soundBeeps(const Screen& screen);

  /// How often the stream catches up with the screen while it prints.
  static constexpr std::int64_t kCatchUpIntervalMilliseconds = 250;

  int fileDescriptor_;
  bool echoReplies_;
  std::uint32_t beepsSounded_ = 0;         // the screen's beep count at the last bell
  std::function<void(bool)> lineWatcher_;  // told when the line opens or ends
  Transcript transcript_;
  FrameClock clock_;
  bool shown_ = false;          // a key has been awaited, or the screen shown
  bool atLineStart_ = true;     // nothing written yet, or a line end last
  bool echoing_ = false;        // a reply is echoed and not finished
  std::string echoed_;          // the reply's codes as the terminal shows them
  std::size_t echoCursor_ = 0;  // where among them the terminal's cursor stands
};

}  // namespace bbs
