/*
 * Keeps a 25 by 80 grid of character cells with a cursor and current colours, and carries out
 * console output on it. Text takes one of two ways: a run that fits its row and holds no control
 * code is copied in one step by writeRun, and the rest goes character by character through
 * writeCharacter, with the same result. Both ways may leave the cursor in column 81, and the next
 * drawn character then ends the line first. An attached transcript is told before a scroll or
 * clear changes the cells, while the old rows can still be read.
 */
#include "console/screen/screen.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/base/byte_scan.h"
#include "console/screen/number_style.h"

namespace bbs {

namespace {

/// The codes that act instead of being drawn.
constexpr std::array<bool, 256> kControlCodes = [] {
  std::array<bool, 256> table{};
  for (int code : {7, 9, 10, 11, 12, 13, 28, 29, 30, 31}) table[code] = true;
  return table;
}();

bool holdsControlCode(const char* characters, std::size_t length) {
  // Every control code is below 32, and texts seldom hold such a byte at
  // all: look closely only at those that do.
  const char* const end = characters + length;
  // A byte below 32 need not be a control code: 1 is drawn as a glyph, so the search goes on
  // behind it.
  for (const char* p = findByteBelow32(characters, end); p != end;
       p = findByteBelow32(p + 1, end)) {
    if (kControlCodes[static_cast<unsigned char>(*p)]) return true;
  }
  return false;
}

/// Fills cells with the codes, each in the attribute.
void fillCells(Cell* cells, const char* codes, std::size_t count, std::uint8_t attribute) {
  // The block writes below store code and attribute as raw byte pairs, so they depend on exactly
  // this layout of Cell.
  static_assert(sizeof(Cell) == 2 && offsetof(Cell, code) == 0 && offsetof(Cell, attribute) == 1);
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen codes at a time, each paired with the attribute: the byte
  // layout of sixteen cells.
  const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
  // Since i does not pass count, the unsigned difference cannot wrap. A run of 29 goes as one
  // block of 16, one of 8 and 5 single cells.
  for (; count - i >= 16; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i));
    auto* out = reinterpret_cast<__m128i*>(cells + i);
    _mm_storeu_si128(out, _mm_unpacklo_epi8(block, attributes));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(block, attributes));
  }
  if (count - i >= 8) {
    const __m128i block = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(codes + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), _mm_unpacklo_epi8(block, attributes));
    i += 8;
  }
#endif
  for (; i < count; ++i) {
    cells[i] = Cell{static_cast<std::uint8_t>(codes[i]), attribute};
  }
}

}  // namespace

Screen::Screen() { cells_.fill(Cell{}); }

Text Screen::rowText(int row) const {
  Text text(kColumns, ' ');
  for (int column = 1; column <= kColumns; ++column) {
    text[static_cast<std::size_t>(column - 1)] = static_cast<char>(cell(row, column).code);
  }
  return text;
}

void Screen::blankRow(int row) {
  std::fill_n(cells_.begin() + static_cast<long>(index(row, 1)), kColumns, Cell{' ', attribute_});
}

void Screen::scrollWindow() {
  // Must come before the copy, which overwrites row 1.
  if (transcript_ != nullptr) transcript_->beforeScroll();
  // Rows 2 to 24 move up by one. The ranges overlap, which std::copy allows because the target
  // begins before the source. Row 25 is not part of it.
  std::copy(cells_.begin() + kColumns, cells_.begin() + kWindowRows * kColumns, cells_.begin());
  blankRow(kWindowRows);
  ++scrollCount_;
}

void Screen::drawKeyLine() {
  blankRow(kRows);
  for (int key = 1; key <= 10; ++key) {
    // Key 10 starts in column 73, and its label takes two cells.
    const int column = (key - 1) * 8 + 1;
    if (key < 10) {
      putCell(kRows, column, static_cast<unsigned char>('0' + key));
    } else {
      putCell(kRows, column, '1');
      putCell(kRows, column + 1, '0');
    }
  }
}

void Screen::moveCursor(int row, int column) {
  cursorRow_ = row;
  cursorColumn_ = column;
}

void Screen::clearScreen() {
  // The rows must still hold their text when the transcript hears of the clear.
  if (transcript_ != nullptr) transcript_->beforeClear();
  for (int row = 1; row <= kWindowRows; ++row) blankRow(row);
  if (keyLineShown_) {
    drawKeyLine();
  } else {
    blankRow(kRows);
  }
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

void Screen::hideKeyLine() {
  // While the line is hidden, row 25 may hold printed text, which must stay.
  if (!keyLineShown_) return;
  keyLineShown_ = false;
  blankRow(kRows);
}

void Screen::switchKeyLine() {
  keyLineShown_ = !keyLineShown_;
  if (keyLineShown_) {
    drawKeyLine();
  } else {
    blankRow(kRows);
  }
}

void Screen::setColour(int foreground, int background, const CallSite& site) {
  // Checked before anything is assigned, so that a failure leaves the colours as they were.
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    raiseFailure(FailureCode::IllegalFunctionCall, site);
  }
  foreground_ = foreground;
  background_ = background;
  // Blinking goes to bit 7, and backgrounds 8 to 15 share the attributes of 0 to 7. Foreground 20
  // on background 9 gives 128 + 16 + 4 = 0x94.
  attribute_ = static_cast<std::uint8_t>((foreground >= 16 ? 128 : 0) + 16 * (background % 8) +
                                         foreground % 16);
}

void Screen::locate(int row, int column, const CallSite& site) {
  const int lastRow = keyLineShown_ ? kWindowRows : kRows;
  if (row < 1 || row > lastRow || column < 1 || column > kColumns) {
    raiseFailure(FailureCode::IllegalFunctionCall, site);
  }
  moveCursor(row, column);
}

void Screen::lineEnd() {
  cursorColumn_ = 1;
  if (cursorRow_ < kWindowRows) {
    ++cursorRow_;
  } else {
    // Row 25 comes here as well: the window scrolls although the cursor was below it, and the
    // cursor ends on row 24.
    scrollWindow();
    cursorRow_ = kWindowRows;
  }
}

void Screen::writeCharacter(unsigned char code) {
  switch (code) {
    case 7: beep(); return;
    case 9:  // a tab: blanks up to the next of the stops 8 columns apart
      // Writes at least one blank, so a tab on a stop goes on to the next: from column 9 to 17.
      // From column 81 the first blank wraps, and the tab ends in column 9 of the new row.
      do {
        writeCharacter(' ');
      } while ((cursorColumn_ - 1) % 8 != 0);
      return;
    case 10:
    case 13: lineEnd(); return;
    case 11: moveCursor(1, 1); return;
    case 12: clearScreen(); return;
    case 28:  // right, onto the next row from column 80
      if (cursorColumn_ < kColumns) {
        moveCursor(cursorRow_, cursorColumn_ + 1);
      } else if (cursorRow_ < kWindowRows) {
        moveCursor(cursorRow_ + 1, 1);
      }
      return;
    case 29:  // left, onto the previous row from column 1
      // From column 81 this goes to column 80 of the same row. In column 1 of rows 1 and 25 the
      // cursor stays.
      if (cursorColumn_ > 1) {
        moveCursor(cursorRow_, cursorColumn_ - 1);
      } else if (cursorRow_ > 1 && cursorRow_ <= kWindowRows) {
        moveCursor(cursorRow_ - 1, kColumns);
      }
      return;
    case 30:  // up, within the text window
      if (cursorRow_ > 1 && cursorRow_ <= kWindowRows) moveCursor(cursorRow_ - 1, cursorColumn_);
      return;
    case 31:  // down, within the text window
      if (cursorRow_ < kWindowRows) moveCursor(cursorRow_ + 1, cursorColumn_);
      return;
    default: break;
  }
  drawGlyph(code);
}

void Screen::drawGlyph(unsigned char code) {
  // The delayed wrap: a row filled to column 80 does not scroll until another character is drawn.
  if (cursorColumn_ > kColumns) lineEnd();
  cells_[index(cursorRow_, cursorColumn_)] = Cell{code, attribute_};
  ++cursorColumn_;
}

void Screen::writeRun(const char* characters, std::size_t length) {
  // The one-step write: the caller has made sure the run fits the row and
  // holds no control code, so the character rule reduces to this.
  fillCells(&cells_[index(cursorRow_, cursorColumn_)], characters, length, attribute_);
  cursorColumn_ += static_cast<int>(length);
}

void Screen::writeCharacters(const Text& text) {
  // Nothing to write: past the end of row 25 the cursor's cell would lie
  // beyond the screen.
  if (text.empty()) return;
  // 0 in column 81 and 80 in column 1. A text of exactly this length still fits and leaves the
  // cursor in column 81.
  const std::size_t room = static_cast<std::size_t>(kColumns + 1 - cursorColumn_);
  if (text.size() <= room && !holdsControlCode(text.data(), text.size())) {
    writeRun(text.data(), text.size());
    return;
  }
  for (char c : text) writeCharacter(static_cast<unsigned char>(c));
}

void Screen::printFitted(const char* characters, std::size_t length) {
  if (length == 0) return;
  std::size_t room = static_cast<std::size_t>(kColumns + 1 - cursorColumn_);
  // The fit rule: in column 75 there is room for 6, so a text of 10 starts on the next row. In
  // column 1 a new row would gain nothing, and a text over 80 long simply wraps.
  if (length > room && cursorColumn_ != 1) {
    lineEnd();
    room = kColumns;
  }
  if (length <= room && !holdsControlCode(characters, length)) {
    writeRun(characters, length);
    return;
  }
  for (std::size_t i = 0; i < length; ++i) {
    writeCharacter(static_cast<unsigned char>(characters[i]));
  }
}

void Screen::printText(const Text& text) { printFitted(text.data(), text.size()); }

void Screen::printLine(const Text& text) {
  printFitted(text.data(), text.size());
  lineEnd();
}

void Screen::printNumber(float number) {
  char buffer[kNumberTextCapacity];
  // The buffer is passed as a pointer, and it is filled while the length argument is worked out,
  // before printFitted reads it.
  printFitted(buffer, formatConsoleNumber(number, buffer));
  lineEnd();
}

void Screen::tabTo(int column) {
  // Column 80 stays 80, 81 becomes 1, and 0 or less becomes 1.
  const int target = column < 1 ? 1 : (column - 1) % kColumns + 1;
  // Afterwards the cursor is at or before the target, so the count below is not negative. It is at
  // most 79, which keeps the run within the row as writeRun requires.
  if (cursorColumn_ > target) {
    lineEnd();
  }
  static constexpr char kBlanks[kColumns + 1] =
      "                                                                                ";
  writeRun(kBlanks, static_cast<std::size_t>(target - cursorColumn_));
}

}  // namespace bbs
