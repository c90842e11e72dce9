#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "console/screen_console.h"
#include "console/system_console.h"
#include "console/terminal/piped_keyboard.h"
#include "console/terminal/stream_display.h"
#include "console/windows/windows_console.h"

namespace bbs {

namespace {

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
    if (windowsConsoleSize(output, columns, rows) && (columns < 80 || rows < 25)) {
      std::fprintf(stderr, "The console is %dx%d; this program needs 80x25.\n", columns, rows);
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

}  // namespace bbs
