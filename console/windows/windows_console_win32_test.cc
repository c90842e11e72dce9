// The Windows console backend on a real console: frames drawn into a
// private screen buffer and read back with ReadConsoleOutputW, and keys.  Skipped,
// with a message, where the process has no console (Wine with no terminal
// attached: tools/test-windows runs the tests under `script`, which gives
// them one).  Keys written into the input buffer with WriteConsoleInputW
// come back as keys.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/windows/windows_console.h"

namespace bbs {
namespace {

TEST(WindowsConsole, FramesReachTheScreenBufferCellForCell) {
  const HANDLE buffer =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console here";
  int columns = 0;
  int rows = 0;
  if (!windowsConsoleSize(buffer, columns, rows) || columns < 80 || rows < 25) {
    CloseHandle(buffer);
    GTEST_SKIP() << "the console is smaller than 80x25";
  }
  Screen screen;
  screen.setColour(14, 1);
  screen.clearScreen();
  screen.printText(std::string("\xC9\xCD\xBB Boxes \x01\x7F\xDB"));
  screen.setColour(15, 4);
  screen.locate(25, 1);
  screen.writeCharacters("row 25 without a scroll, its last cell too");
  screen.locate(25, 80);
  screen.drawGlyph('!');
  {
    auto session = std::make_shared<WindowsConsoleSession>(nullptr, buffer);
    WindowsConsoleDisplay display(session);
    display.show(screen, CursorShape::Underline);
    // A second frame with one change rewrites only what changed.
    screen.locate(12, 40);
    screen.writeCharacters("X");
    display.show(screen, CursorShape::HalfBlock);

    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(GetConsoleScreenBufferInfo(buffer, &info));
    std::vector<CHAR_INFO> cells(80 * 25);
    SMALL_RECT area{info.srWindow.Left, info.srWindow.Top,
                    static_cast<SHORT>(info.srWindow.Left + 79),
                    static_cast<SHORT>(info.srWindow.Top + 24)};
    ASSERT_TRUE(ReadConsoleOutputW(buffer, cells.data(), COORD{80, 25}, COORD{0, 0}, &area));
    ConsoleFrame expected;
    consoleFrame(screen, expected);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(static_cast<char16_t>(cells[i].Char.UnicodeChar), expected[i].character);
      EXPECT_EQ(cells[i].Attributes, expected[i].attributes);
    }
    CONSOLE_CURSOR_INFO cursor;
    ASSERT_TRUE(GetConsoleCursorInfo(buffer, &cursor));
    EXPECT_TRUE(cursor.bVisible);
    ASSERT_TRUE(GetConsoleScreenBufferInfo(buffer, &info));
    EXPECT_EQ(info.dwCursorPosition.X - info.srWindow.Left, 40);  // behind the X
    EXPECT_EQ(info.dwCursorPosition.Y - info.srWindow.Top, 11);
    display.finish(screen);
  }
  CloseHandle(buffer);
}

INPUT_RECORD keyRecord(bool down, WORD virtualKey, wchar_t character, DWORD controlState,
                       WORD repeat = 1) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = repeat;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = controlState;
  return record;
}

TEST(WindowsConsole, KeyRecordsBecomeKeys) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) {
    GTEST_SKIP() << "no console here";
  }
  FlushConsoleInputBuffer(input);
  const INPUT_RECORD records[] = {
      keyRecord(true, 'A', L'a', 0),
      keyRecord(false, 'A', L'a', 0),                // a release: no key
      keyRecord(true, VK_SHIFT, 0, SHIFT_PRESSED),   // Shift alone: no key
      keyRecord(true, 'B', L'B', SHIFT_PRESSED, 3),  // held: three keys
      keyRecord(true, VK_ESCAPE, 0, 0),
      keyRecord(true, VK_LEFT, 0, ENHANCED_KEY | LEFT_CTRL_PRESSED),
      keyRecord(true, 'C', 3, LEFT_CTRL_PRESSED),
      keyRecord(true, VK_RETURN, L'\r', 0),
  };
  {
    // The keys are written once the session has set the input mode, as
    // they are typed while a program runs.
    auto session = std::make_shared<WindowsConsoleSession>(input, nullptr);
    WindowsConsoleKeyboard keyboard(session);
    DWORD written = 0;
    ASSERT_TRUE(
        WriteConsoleInputW(input, records, static_cast<DWORD>(std::size(records)), &written));
    const std::vector<Key> expected = {
        Key::character('a'),        Key::character('B'),         Key::character('B'),
        Key::character('B'),        Key::character(kEscapeCode), Key::named(KeyName::CtrlLeft),
        Key::character(kCtrlCCode), Key::character(kEnterCode),
    };
    for (const Key& key : expected) EXPECT_EQ(keyboard.readKey(), key);
  }
  // The input mode is the one found.
  DWORD after = 0;
  GetConsoleMode(input, &after);
  EXPECT_EQ(after, mode);
}

}  // namespace
}  // namespace bbs
