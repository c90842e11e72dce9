// The display when standard output is a terminal: the screen model drawn
// into the terminal's top-left 80x25 area by the renderer, one write per
// frame.  While the program prints, a frame is drawn at most once per
// FrameClock interval; before every key wait and at the end the frame is
// drawn whatever the time, so the terminal always ends up exact.  At the end
// the attributes, the cursor (visible, its usual shape, at the model's
// cursor) and the terminal's modes are put back, and the shell goes on
// below what the program left on the screen.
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

 private:
  static void endFromCrash(void* display);
  void writeOut();

  int descriptor_;
  TerminalCapabilities capabilities_;
  std::shared_ptr<TerminalSession> session_;
  TerminalShadow shadow_;
  FrameClock clock_;
  /// Updates between two readings of the clock.
  static constexpr int kUpdatesPerClockReading = 16;
  int updatesSinceClock_ = kUpdatesPerClockReading - 1;  // the first one reads it
  std::string bytes_;
  const Screen* lastScreen_ = nullptr;
  CursorShape cursor_ = CursorShape::Hidden;
  bool finished_ = false;
};

}  // namespace bbs
