// The display when standard output is a terminal: the screen model drawn
// into the terminal's top-left 80x25 area by the renderer, one write per
// frame.  While the program prints, a frame is drawn at most once per
// FrameClock interval; before every key wait and at the end the frame is
// drawn whatever the time, so the terminal always ends up exact.  At the end
// the attributes, the cursor (visible, its usual shape) and the terminal's
// modes are put back, and the shell goes on below what the program left on
// the screen.
//
// A terminal of 24 rows shows rows 1 to 24.  When the session asks for a
// redraw (a resize, a continue after a stop), the terminal is cleared and
// the whole screen drawn again from the model, the cursor where the model
// has it; while the terminal is smaller than 80x24 it shows a one-line
// notice instead, and the screen comes back once it is large enough.  The
// size is also looked at before every key wait and every frame, so that a
// resize is seen where no SIGWINCH comes.  An end while the window is too
// small prints the screen's last rows as plain text below the notice.
#pragma once

#include <memory>
#include <string>

#include "console/screen/display.h"
#include "console/terminal/frame_clock.h"
#include "console/terminal/renderer.h"
#include "console/terminal/terminal.h"

namespace bbs {

class TerminalDisplay : public Display {
 public:
  /// Draws on the descriptor; the session is restored at the end.
  TerminalDisplay(int descriptor, TerminalCapabilities capabilities,
                  std::shared_ptr<TerminalSession> session);
  /// Restores the terminal if finish was never called.
  ~TerminalDisplay() override;

  void update(const Screen& screen) override;
  void show(const Screen& screen, CursorShape cursor) override;
  void finish(const Screen& screen) override;

  /// Measures the terminal and draws everything again (or the notice).
  void redraw();

 private:
  static void endFromCrash(void* display);
  static void redrawFromSession(void* display);
  /// Takes the terminal's size; false when it is smaller than 80x24.
  bool measure();
  /// Writes the bytes gathered, as far as the terminal takes them.
  void writeOut();
  /// Hands the session the bytes that a signal's end would send now.
  void noteEmergencyEnd();
  /// Looks at the terminal's size and draws everything again when it has
  /// changed (or a redraw is wanted for another reason).
  void catchUpWithResize();

  /// The most rows of the outcome printed below the notice at an end in a
  /// window too small for the screen.
  static constexpr int kPlainRowsAtMost = 3;

  int descriptor_;
  TerminalCapabilities capabilities_;
  std::shared_ptr<TerminalSession> session_;
  TerminalShadow shadow_;
  FrameClock clock_;
  /// Updates between two readings of the clock.
  static constexpr int kUpdatesPerClockReading = 16;
  int updatesSinceClock_ = kUpdatesPerClockReading - 1;  // the first one reads it
  std::string bytes_;
  std::string emergencyBytes_;  // those the session holds
  const Screen* lastScreen_ = nullptr;
  CursorShape cursor_ = CursorShape::Hidden;
  bool finished_ = false;
  bool tooSmall_ = false;  // the notice is shown instead of the screen
  int columns_ = 0;        // the terminal's size when last measured
  int rows_ = 0;
};

}  // namespace bbs
