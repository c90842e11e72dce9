#include "console/windows/console_frame.h"

#include "console/base/cp437.h"

namespace bbs {

namespace {

/// The glyphs of the 256 codes, once.
const std::array<char16_t, 256>& glyphs() {
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> made{};
    for (int code = 0; code < 256; ++code) {
      // Every glyph of the code page is in the 16-bit plane.
      made[static_cast<std::size_t>(code)] =
          static_cast<char16_t>(cp437ToUnicode(static_cast<unsigned char>(code)));
    }
    return made;
  }();
  return table;
}

}  // namespace

void consoleFrame(const Screen& screen, ConsoleFrame& frame) {
  const auto& table = glyphs();
  const auto& cells = screen.cells();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    frame[i].character = table[cells[i].code];
    frame[i].attributes = consoleAttributes(cells[i].attribute);
  }
}

ConsoleCursor consoleCursor(const Screen& screen, CursorShape shape) {
  ConsoleCursor cursor;
  cursor.row = screen.cursorRow() - 1;
  cursor.column =
      (screen.cursorColumn() > Screen::kColumns ? Screen::kColumns : screen.cursorColumn()) - 1;
  cursor.visible = shape != CursorShape::Hidden;
  cursor.size = shape == CursorShape::HalfBlock ? 50 : 25;
  return cursor;
}

int rowBelowScreen(const Screen& screen, int shownRows) {
  for (int row = shownRows; row >= 1; --row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      // A blank of any colour shows nothing, nor do codes 0 and 255.
      const std::uint8_t code = screen.cell(row, column).code;
      if (code != ' ' && code != 0 && code != 255) return row;
    }
  }
  return 0;
}

}  // namespace bbs
