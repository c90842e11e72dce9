// Types arbitrary key sequences into the line editor, reply after reply on
// one screen as the prompts of a program would, each reply starting where
// the last left the cursor.  After every key the reply is at most 255
// characters, the edit position lies within it (0 to its length), and the
// screen's cursor stands on the screen (rows 1-25, columns 1-80, or 81
// right after column 80 was written) and, while the reply stands as typed,
// on the character at the edit position.
//
// Input: a byte for the first reply's row and one for its column, then the
// keys: every byte is the character key of its code, except 255, which
// makes the next byte a key of any kind (Character: the character 255;
// Function: F1 to F12; every other name as it is).
#include <cstddef>
#include <cstdint>

#include "console/screen/keys.h"
#include "console/screen/line_editor.h"
#include "console/screen/screen.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using bbs::Key;
using bbs::KeyName;
using bbs::fuzz::check;

constexpr int kKeyNames = static_cast<int>(KeyName::EndOfInput) + 1;

/// The next key of the input.
Key nextKey(bbs::fuzz::FuzzInput& input) {
  const std::uint8_t byte = input.byte();
  if (byte != 255) return Key::character(byte);
  const std::uint8_t kind = input.byte();
  const auto name = static_cast<KeyName>(kind % kKeyNames);
  if (name == KeyName::Character) return Key::character(255);
  if (name == KeyName::Function) {
    return Key::named(name, static_cast<std::uint8_t>(1 + kind / kKeyNames % 12));
  }
  return Key::named(name);
}

void checkEditor(const bbs::LineEditor& editor, const bbs::Screen& screen) {
  check(editor.reply().size() <= bbs::LineEditor::kMaxReplyLength,
        "the reply is longer than 255 characters");
  check(editor.editPosition() <= editor.reply().size(), "the edit position is past the reply");
  check(screen.cursorRow() >= 1 && screen.cursorRow() <= bbs::Screen::kRows,
        "the cursor's row is off the screen");
  check(screen.cursorColumn() >= 1 && screen.cursorColumn() <= bbs::Screen::kColumns + 1,
        "the cursor's column is off the screen");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bbs::fuzz::FuzzInput input(data, size);
  bbs::Screen screen;
  const int row = 1 + input.byte() % bbs::Screen::kRows;
  const int column = 1 + input.byte() % (bbs::Screen::kColumns + 1);
  screen.placeCursor(row, column);
  while (!input.empty()) {
    bbs::LineEditor editor(screen);
    checkEditor(editor, screen);
    bbs::EditOutcome outcome = bbs::EditOutcome::More;
    const std::uint32_t scrollsBefore = screen.scrollCount();
    bool keyLineSwitched = false;
    while (outcome == bbs::EditOutcome::More && !input.empty()) {
      const Key key = nextKey(input);
      keyLineSwitched = keyLineSwitched || key == Key::character(20);
      outcome = editor.press(key);
      checkEditor(editor, screen);
      // While the whole reply is on the screen as typed (nothing scrolled,
      // the soft-key line never drawn over it), the cursor stands on the
      // character at the edit position.
      if (outcome == bbs::EditOutcome::More && !keyLineSwitched &&
          screen.scrollCount() == scrollsBefore && editor.editPosition() < editor.reply().size()) {
        check(screen.cursorColumn() <= bbs::Screen::kColumns &&
                  screen.cell(screen.cursorRow(), screen.cursorColumn()).code ==
                      static_cast<unsigned char>(editor.reply()[editor.editPosition()]),
              "the cursor is not on the character at the edit position");
      }
    }
    // The reply's value is worked out as inputText does; then the next
    // prompt's reply starts on the next row.
    (void)bbs::replyValue(editor.reply());
    screen.lineEnd();
    check(screen.cursorRow() >= 1 && screen.cursorRow() <= bbs::Screen::kRows &&
              screen.cursorColumn() == 1,
          "the line end left the cursor off column 1");
  }
  return 0;
}
