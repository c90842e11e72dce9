#include <windows.h>

#include <algorithm>
#include <atomic>

#include "console/base/stop_signals.h"
#include "console/base/stop_signals_win32.h"
#include "console/windows/console_keys.h"
#include "console/windows/windows_console.h"

namespace bbs {

namespace {

// The console the program runs on, for the hooks that the control events
// call on their own thread: the break key goes into its input, and a second
// stop event puts it back.
std::atomic<HANDLE> breakInput{nullptr};
std::atomic<WindowsConsoleSession*> activeSession{nullptr};

/// The top-left cell of the console's window, and its size.
bool windowOf(HANDLE output, SMALL_RECT& window) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) return false;
  window = info.srWindow;
  return true;
}

/// How many of the screen's rows the window shows: 25, or 24 on a console
/// of that height (row 25 then stays in the model only).
int shownRowsOf(const SMALL_RECT& window) {
  const int rows = window.Bottom - window.Top + 1;
  return rows < Screen::kRows ? rows : Screen::kRows;
}

}  // namespace

bool windowsConsoleSize(void* output, int& columns, int& rows) {
  SMALL_RECT window;
  if (!windowOf(static_cast<HANDLE>(output), window)) return false;
  columns = window.Right - window.Left + 1;
  rows = window.Bottom - window.Top + 1;
  return true;
}

WindowsConsoleSession::WindowsConsoleSession(void* input, void* output)
    : input_(input), output_(output) {
  DWORD mode = 0;
  if (input_ != nullptr && GetConsoleMode(static_cast<HANDLE>(input_), &mode)) {
    inputMode_ = mode;
    haveInputMode_ = true;
    // Key records one at a time: no line input, echo, Ctrl-C processing,
    // window or mouse events, and no quick-edit selection.
    SetConsoleMode(static_cast<HANDLE>(input_), ENABLE_EXTENDED_FLAGS);
  }
  CONSOLE_CURSOR_INFO cursor;
  if (output_ != nullptr && GetConsoleCursorInfo(static_cast<HANDLE>(output_), &cursor)) {
    cursorSize_ = cursor.dwSize;
    cursorVisible_ = cursor.bVisible != FALSE;
    haveCursor_ = true;
  }
  activeSession = this;
}

WindowsConsoleSession::~WindowsConsoleSession() {
  restore();
  WindowsConsoleSession* self = this;
  activeSession.compare_exchange_strong(self, nullptr);
}

void WindowsConsoleSession::restore() {
  if (restored_) return;
  restored_ = true;
  if (haveInputMode_) SetConsoleMode(static_cast<HANDLE>(input_), inputMode_);
  if (haveCursor_) {
    CONSOLE_CURSOR_INFO cursor{cursorSize_, cursorVisible_ ? TRUE : FALSE};
    SetConsoleCursorInfo(static_cast<HANDLE>(output_), &cursor);
  }
}

// ---- Display -------------------------------------------------------------

WindowsConsoleDisplay::WindowsConsoleDisplay(std::shared_ptr<WindowsConsoleSession> session)
    : session_(std::move(session)) {
  setEmergencyStopHook(&WindowsConsoleDisplay::endFromStop);
}

WindowsConsoleDisplay::~WindowsConsoleDisplay() {
  setEmergencyStopHook(nullptr);
  if (!finished_) session_->restore();
}

void WindowsConsoleDisplay::drawFrame(const Screen& screen) {
  lastScreen_ = &screen;
  const auto output = static_cast<HANDLE>(session_->output());
  if (session_->takeResized()) shownValid_ = false;
  consoleFrame(screen, frame_);
  SMALL_RECT window{0, 0, Screen::kColumns - 1, Screen::kRows - 1};
  windowOf(output, window);
  // Only the band of rows that changed is written, and only rows the
  // window shows: writing below it would make the console scroll.  A
  // window grown to show row 25 gets it drawn.
  const int shownRows = shownRowsOf(window);
  if (shownRows != shownRows_) shownValid_ = false;
  shownRows_ = shownRows;
  int first = 0;
  int last = shownRows - 1;
  if (shownValid_) {
    auto rowSame = [&](int row) {
      for (int column = 0; column < Screen::kColumns; ++column) {
        const std::size_t i = static_cast<std::size_t>(row * Screen::kColumns + column);
        if (!(frame_[i] == shown_[i])) return false;
      }
      return true;
    };
    while (first <= last && rowSame(first)) ++first;
    while (last >= first && rowSame(last)) --last;
  }
  if (first <= last) {
    CHAR_INFO cells[Screen::kRows * Screen::kColumns];
    const int count = (last - first + 1) * Screen::kColumns;
    for (int i = 0; i < count; ++i) {
      const ConsoleCell& cell = frame_[static_cast<std::size_t>(first * Screen::kColumns + i)];
      cells[i].Char.UnicodeChar = static_cast<WCHAR>(cell.character);
      cells[i].Attributes = cell.attributes;
    }
    SMALL_RECT area{window.Left, static_cast<SHORT>(window.Top + first),
                    static_cast<SHORT>(window.Left + Screen::kColumns - 1),
                    static_cast<SHORT>(window.Top + last)};
    WriteConsoleOutputW(output, cells,
                        COORD{Screen::kColumns, static_cast<SHORT>(last - first + 1)}, COORD{0, 0},
                        &area);
    shown_ = frame_;
    shownValid_ = true;
  }
  if (screen.beepCount() != beeps_) {
    beeps_ = screen.beepCount();
    DWORD written = 0;
    WriteConsoleW(output, L"\a", 1, &written, nullptr);
  }
}

void WindowsConsoleDisplay::placeCursor(ConsoleCursor cursor) {
  const auto output = static_cast<HANDLE>(session_->output());
  SMALL_RECT window{0, 0, 0, 0};
  windowOf(output, window);
  cursor.row = std::min(cursor.row, shownRowsOf(window) - 1);
  if (cursor.visible) {
    SetConsoleCursorPosition(output, COORD{static_cast<SHORT>(window.Left + cursor.column),
                                           static_cast<SHORT>(window.Top + cursor.row)});
  }
  CONSOLE_CURSOR_INFO info{static_cast<DWORD>(cursor.size), cursor.visible ? TRUE : FALSE};
  SetConsoleCursorInfo(output, &info);
}

void WindowsConsoleDisplay::update(const Screen& screen) {
  lastScreen_ = &screen;
  if (++updatesSinceClock_ < kUpdatesPerClockReading) return;
  updatesSinceClock_ = 0;
  if (!clock_.due()) return;
  drawFrame(screen);
  placeCursor(consoleCursor(screen, CursorShape::Hidden));
  clock_.shown();
}

void WindowsConsoleDisplay::show(const Screen& screen, CursorShape cursor) {
  drawFrame(screen);
  placeCursor(consoleCursor(screen, cursor));
  clock_.shown();
}

void WindowsConsoleDisplay::finish(const Screen& screen) {
  if (finished_) return;
  finished_ = true;
  drawFrame(screen);
  // The cursor goes below what the screen shows, as on a terminal, so that
  // the shell's prompt never lands inside it; from the last row shown, a
  // line end takes it there (and the console scrolls if it must).
  const auto output = static_cast<HANDLE>(session_->output());
  SMALL_RECT window{0, 0, 0, 0};
  windowOf(output, window);
  const int shownRows = shownRowsOf(window);
  const int below = rowBelowScreen(screen, shownRows);
  ConsoleCursor cursor;
  cursor.row = std::min(below, shownRows - 1);
  cursor.visible = true;
  placeCursor(cursor);
  session_->restore();
  if (below == shownRows) {
    DWORD written = 0;
    WriteConsoleW(output, L"\r\n", 2, &written, nullptr);
  }
}

void WindowsConsoleDisplay::endFromStop() {
  WindowsConsoleSession* session = activeSession.load();
  if (session != nullptr) session->restore();
}

// ---- Keyboard ------------------------------------------------------------

WindowsConsoleKeyboard::WindowsConsoleKeyboard(std::shared_ptr<WindowsConsoleSession> session)
    : session_(std::move(session)) {
  breakInput = static_cast<HANDLE>(session_->input());
  setBreakEventHook(&WindowsConsoleKeyboard::onBreakEvent);
}

WindowsConsoleKeyboard::~WindowsConsoleKeyboard() {
  setBreakEventHook(nullptr);
  breakInput = nullptr;
}

void WindowsConsoleKeyboard::onBreakEvent() {
  // Ctrl-C as a control event joins the keys typed as the key it is.
  HANDLE input = breakInput.load();
  if (input == nullptr) return;
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = TRUE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = 'C';
  record.Event.KeyEvent.uChar.UnicodeChar = kCtrlCCode;
  record.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
  DWORD written = 0;
  WriteConsoleInputW(input, &record, 1, &written);
}

Key WindowsConsoleKeyboard::readKey() {
  const auto input = static_cast<HANDLE>(session_->input());
  for (;;) {
    if (!keys_.empty()) {
      const Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    if (ended_) return Key::named(KeyName::EndOfInput);
    waitForHandle(input, -1);
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (!ReadConsoleInputW(input, records, 64, &count)) {
      ended_ = true;
      continue;
    }
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        session_->noteResized();
        continue;
      }
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
      ConsoleKeyRecord record;
      record.keyDown = event.bKeyDown != FALSE;
      record.virtualKey = event.wVirtualKeyCode;
      record.character = static_cast<char16_t>(event.uChar.UnicodeChar);
      record.controlState = event.dwControlKeyState;
      if (auto key = keyFromConsoleRecord(record)) {
        for (WORD repeat = 0; repeat < (event.wRepeatCount == 0 ? 1 : event.wRepeatCount);
             ++repeat) {
          keys_.push_back(*key);
        }
      }
    }
  }
}

void WindowsConsoleKeyboard::discardWaiting() {
  FlushConsoleInputBuffer(static_cast<HANDLE>(session_->input()));
  keys_.clear();
}

}  // namespace bbs
