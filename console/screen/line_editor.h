// The input editor of inputText: one reply typed at the cursor of a screen.
//
// The editor keeps `reply` (at most 255 characters), `editPosition` (0 to the
// reply's length: where the next character goes) and `insertMode`, and the
// screen cell of every reply character.  The echo starts at the cursor as
// it stood when the editor was made, is drawn in the current colours over
// whatever the row holds, wraps at column 80 and scrolls at row 24 like any
// printing; positions the reply no longer covers are blanked, characters of
// the row beyond the reply's furthest reach stay.  It is pure: a key goes
// in, the screen changes, and the answer says whether more keys are wanted,
// the reply is complete, or a break was typed.  The screen's cursor always
// stands at the cell of `editPosition` afterwards (past the end, column 81,
// when the reply ends in column 80).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "console/base/text.h"
#include "console/screen/keys.h"
#include "console/screen/screen.h"

namespace bbs {

enum class EditOutcome {
  More,   // keep feeding keys
  Reply,  // Enter: the cursor stands at the cell of editPosition
  Break,  // Ctrl-C, Ctrl-Break or the end of the input: the cursor stands
          // behind the reply's last character
};

class LineEditor {
 public:
  static constexpr std::size_t kMaxReplyLength = 255;

  /// An empty reply starting at the screen's cursor.
  explicit LineEditor(Screen& screen);

  /// Carries out one key of the editor table on the reply and the screen.
  EditOutcome press(const Key& key);

  /// The characters typed so far.
  const Text& reply() const { return reply_; }
  /// Where in the reply the next character goes, 0 to its length.
  std::size_t editPosition() const { return editPosition_; }
  /// Whether typed characters are inserted rather than overwrite.
  bool insertMode() const { return insertMode_; }

 private:
  struct Place {
    std::int8_t row;
    std::int8_t column;
  };
  bool typeCharacter(unsigned char code, std::size_t& firstChanged);
  void deleteAt(std::size_t position, std::size_t count, std::size_t& firstChanged);
  void redraw(std::size_t firstChanged, std::size_t oldLength);
  Place printPosition(std::size_t index) const;
  void placeCursorAt(std::size_t index);
  void followScrolls(std::uint32_t scrollsBefore);

  Screen& screen_;
  Place start_;
  std::array<Place, kMaxReplyLength> cells_{};  // where each character stands
  Text reply_;
  std::size_t editPosition_ = 0;
  bool insertMode_ = false;
};

/// The value of a finished reply by the reply rules: leading blanks
/// skipped; a double-quoted value up to the next quote (or the end); an
/// unquoted one up to the first comma, trailing blanks removed; empty when
/// nothing is typed.  Nothing when more than blanks follows the value, which
/// inputText answers with "Redo from start".
std::optional<Text> replyValue(const Text& reply);

}  // namespace bbs
