// The Windows console as the programs' screen and keyboard: the screen model
// drawn into the top-left 80x25 cells of the console window with one
// WriteConsoleOutputW per frame, the cursor placed and shown with
// SetConsoleCursorPosition and SetConsoleCursorInfo, and keys read with
// ReadConsoleInputW.  Escape sequences are never used: the classic console
// functions work the same on every Windows console and under Wine.
//
// While a program runs, the console's input takes key records one by one
// (no line input, no echo, no Ctrl-C processing, no mouse selection), and
// Ctrl-C reaches the keyboard as the key it is, whether the console sends it
// as a key record or as a control event.  Everything is put back at the end,
// after a failure, and from a second stop event.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "console/screen/display.h"
#include "console/screen/keyboard.h"
#include "console/terminal/frame_clock.h"
#include "console/windows/console_frame.h"

namespace bbs {

/// The console's modes and cursor as the program found them, and the
/// handles it draws on and reads from.
class WindowsConsoleSession {
 public:
  /// Takes over the input buffer and the screen buffer (either may be null:
  /// not a console); their modes are put back by restore().
  WindowsConsoleSession(void* input, void* output);
  ~WindowsConsoleSession();
  WindowsConsoleSession(const WindowsConsoleSession&) = delete;
  WindowsConsoleSession& operator=(const WindowsConsoleSession&) = delete;

  void* input() const { return input_; }
  void* output() const { return output_; }

  /// Puts the modes and the cursor back (once; later calls do nothing).
  void restore();

  /// Notes that the console's size changed, so that the next frame is drawn
  /// whole; taken back by takeResized.
  void noteResized() { resized_ = true; }
  bool takeResized() {
    const bool was = resized_;
    resized_ = false;
    return was;
  }

 private:
  void* input_;
  void* output_;
  std::uint32_t inputMode_ = 0;
  bool haveInputMode_ = false;
  std::uint32_t cursorSize_ = 25;
  bool cursorVisible_ = true;
  bool haveCursor_ = false;
  bool restored_ = false;
  bool resized_ = false;
};

/// The size of the console's window; false when the handle is no console.
bool windowsConsoleSize(void* output, int& columns, int& rows);

class WindowsConsoleDisplay : public Display {
 public:
  explicit WindowsConsoleDisplay(std::shared_ptr<WindowsConsoleSession> session);
  ~WindowsConsoleDisplay() override;

  void update(const Screen& screen) override;
  void show(const Screen& screen, CursorShape cursor) override;
  void finish(const Screen& screen) override;

 private:
  static void endFromStop();
  void drawFrame(const Screen& screen);
  /// Places and shapes the cursor, on the last row shown at most.
  void placeCursor(ConsoleCursor cursor);

  std::shared_ptr<WindowsConsoleSession> session_;
  ConsoleFrame frame_;
  ConsoleFrame shown_;
  bool shownValid_ = false;
  int shownRows_ = 0;  // the rows of the window when shown_ was drawn
  std::uint32_t beeps_ = 0;
  FrameClock clock_;
  static constexpr int kUpdatesPerClockReading = 16;
  int updatesSinceClock_ = kUpdatesPerClockReading - 1;
  const Screen* lastScreen_ = nullptr;
  bool finished_ = false;
};

class WindowsConsoleKeyboard : public Keyboard {
 public:
  explicit WindowsConsoleKeyboard(std::shared_ptr<WindowsConsoleSession> session);
  ~WindowsConsoleKeyboard() override;

  /// The next key; EndOfInput once the console's input can no longer be
  /// read.
  Key readKey() override;
  /// Drops the records waiting in the console's input and the keys made of
  /// them.
  void discardWaiting() override;

 private:
  static void onBreakEvent();
  std::shared_ptr<WindowsConsoleSession> session_;
  std::deque<Key> keys_;
  bool ended_ = false;
};

}  // namespace bbs
