#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "console/base/ends.h"
#include "console/base/stop_signals.h"
#include "console/base/stop_signals_win32.h"
#include "console/program/program_end.h"
#include "console/program/screen_console.h"
#include "console/program/system_console.h"
#include "console/terminal/piped_keyboard.h"
#include "console/terminal/stream_display.h"
#include "console/windows/windows_console.h"

namespace bbs {

namespace {

/// The smallest console the screen fits, as on a terminal: on 24 rows, row
/// 25 stays in the model only.
constexpr int kMinimumColumns = 80;
constexpr int kMinimumRows = 24;

/// The standard handle when it is a console; null otherwise (a pipe, a
/// file, NUL, or none at all).
HANDLE consoleHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
    return nullptr;
  }
  return handle;
}

}  // namespace

std::unique_ptr<Console> openSystemConsole() {
  const HANDLE input = consoleHandle(STD_INPUT_HANDLE);
  const HANDLE output = consoleHandle(STD_OUTPUT_HANDLE);
  if (output != nullptr) {
    int columns = 0;
    int rows = 0;
    if (windowsConsoleSize(output, columns, rows) &&
        (columns < kMinimumColumns || rows < kMinimumRows)) {
      std::fprintf(stderr,
                   "The console is %dx%d; this program needs %dx%d.\n"
                   "Make it large enough with:  mode con cols=80 lines=25\n",
                   columns, rows, kMinimumColumns, kMinimumRows);
      return nullptr;
    }
  }
  // Piped keys and the stream are bytes as they are: no line-end or
  // Ctrl-Z translation by the C library.
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  std::shared_ptr<WindowsConsoleSession> session;
  if (input != nullptr || output != nullptr) {
    session = std::make_shared<WindowsConsoleSession>(input, output);
  }
  std::unique_ptr<Display> display;
  if (output != nullptr) {
    display = std::make_unique<WindowsConsoleDisplay>(session);
  } else {
    display = std::make_unique<StreamDisplay>(1);
  }
  std::unique_ptr<Keyboard> keyboard;
  if (input != nullptr) {
    keyboard = std::make_unique<WindowsConsoleKeyboard>(session);
  } else {
    keyboard = std::make_unique<PipedKeyboard>(0);
  }
  ScreenConsole::Options options;
  options.interactive = input != nullptr && output != nullptr;
  return std::make_unique<ScreenConsole>(std::move(display), std::move(keyboard), options);
}

void keepOwnWindowOpen() {
  const HANDLE input = consoleHandle(STD_INPUT_HANDLE);
  const HANDLE output = consoleHandle(STD_OUTPUT_HANDLE);
  // After a failure report or "*Break*" the operator has pressed the key
  // that ends the program already.
  if (input == nullptr || output == nullptr || stopSignalNoted() != 0 || endWaitedForKey()) return;
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) return;
  DWORD mode = 0;
  const bool haveMode = GetConsoleMode(input, &mode) != FALSE;
  SetConsoleMode(input, ENABLE_EXTENDED_FLAGS);  // Ctrl-C comes as a key too
  // Keys typed while the program ran do not count; those typed once the
  // line shows do.
  FlushConsoleInputBuffer(input);
  DWORD written = 0;
  WriteConsoleW(output, L"Press any key to close this window", 34, &written, nullptr);
  try {
    for (bool pressed = false; !pressed;) {
      waitForHandle(input, -1);
      INPUT_RECORD record;
      DWORD count = 0;
      if (!ReadConsoleInputW(input, &record, 1, &count)) break;
      if (count == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
        // Shift, Ctrl and Alt alone are no key to press.
        const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
        pressed = key != VK_SHIFT && key != VK_CONTROL && key != VK_MENU;
      }
    }
  } catch (const EndRequest&) {
    // The window is being closed: nothing is left to wait for.
  }
  if (haveMode) SetConsoleMode(input, mode);
  WriteConsoleW(output, L"\r\n", 2, &written, nullptr);
  passOnStopSignal();
}

}  // namespace bbs
