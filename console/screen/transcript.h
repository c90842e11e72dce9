// The stream of what is printed, for a display that shows a stream instead
// of a screen (console/terminal/stream_display.h), and every rule of what
// that stream holds.  The stream tells what the screen shows, row by row:
//
// - The transcript keeps, for each screen row, the text the stream last
//   gave it (its codes up to the last character that is not a blank).  At
//   each catch-up (catchUp) every row whose text differs from that goes out
//   as one line, in the order of the rows; a row that has become blank
//   gives no line.  A label and the value printed behind it on the same row
//   are thus one line, and a counter printed a thousand times between two
//   catch-ups is one line with its last value.  The display decides how
//   often it catches up; it always does before a key is awaited and at the
//   end, so the final values are always there.  A catch-up while the
//   program prints (catchUpToCursor) gives the rows up to the cursor's row
//   only: the rows below it wait for the next full catch-up, as the program
//   may still print into rows above them (a question's rows below its
//   prompt, then the lines that answer it), so that the lines always come
//   in the screen's order, however the catch-ups fall.
// - Blank rows between the row given last and a row further down are empty
//   lines, so that the stream keeps the screen's spacing.
// - Before the window scrolls and before the screen is cleared, the
//   transcript catches up, so that nothing printed is lost to the stream.
// - A prompt: when a reply is begun, the rows above the prompt's row catch
//   up, then the prompt's row goes out up to the cursor as a new line
//   without a line end (a prompt asked again is shown again); rows below
//   it wait for a later catch-up.  So the stream asks its
//   questions in the order the program asks them.  While a reply is typed
//   nothing goes in; once it is complete its characters go in behind the
//   prompt (unless the display has echoed them while they were typed, the
//   plain line mode, which reads the reply as it stands from here).  The
//   prompt's row stays open: what is printed behind the reply on that row
//   ("*Break*") continues the line.
// - A beep, colours and cursor moves add nothing.
// - On the stream each code is its glyph in UTF-8 (ASCII stays ASCII).
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "console/base/text.h"

namespace bbs {

class Screen;

class Transcript {
 public:
  static constexpr int kRows = 25;

  /// The screen whose rows the transcript tells (null: none, and then
  /// nothing goes in).
  void attach(const Screen* screen) { screen_ = screen; }

  /// Every row whose text has changed since the stream last gave it goes
  /// out (nothing while a reply is typed).
  void catchUp();
  /// The same for the rows from the first to the cursor's row; the rows
  /// below it wait.
  void catchUpToCursor();
  /// The window is about to scroll up by one row: what it shows goes out
  /// first, and the rows' texts move up with it.
  void beforeScroll();
  /// The screen is about to be cleared: what it shows goes out first.
  void beforeClear();

  /// A reply is being typed behind the prompt that stands at the cursor:
  /// the rows above it, then its row up to the cursor, go out.
  void beginReply();
  /// The reply as it stands while it is typed, and the edit position.
  void typed(const Text& reply, std::size_t editPosition) {
    reply_ = reply;
    editPosition_ = editPosition;
  }
  /// The reply is complete (or broken off): its characters go in, unless
  /// the display has echoed them, and its row stays open behind it.
  void endReply(const Text& reply);

  /// Set by a display that echoes replies as they are typed.
  void setRepliesEchoed(bool echoed) { echoed_ = echoed; }
  /// True while a reply is being typed.
  bool replying() const { return replying_; }
  /// The reply typed so far and its edit position (while replying).
  const Text& reply() const { return reply_; }
  /// The codes of the prompt's row before the reply (while replying).
  const std::string& prompt() const { return prompt_; }
  std::size_t editPosition() const { return editPosition_; }

  /// The stream's bytes for the codes.
  static std::string streamBytes(const std::string& codes);

  /// The codes so far, '\n' for each line end.
  const std::string& text() const { return characters_; }
  /// The stream's bytes for the codes so far, which are then dropped.
  std::string takeStreamBytes();

 private:
  /// The row's codes up to its last character that is not a blank.
  std::string rowCodes(int row) const;
  /// Gives the rows from `first` to `last` that have changed.
  void giveRows(int first, int last);
  /// Ends the stream's line when it has no line end yet.
  void closeOpenRow();
  /// Empty lines for the blank rows between the row given last and `row`.
  void blankRowsBefore(int row);
  /// Notes the rows of a reply that ends `end` codes from column 1 of the
  /// prompt's row, the last of them open behind the reply.
  void noteReplyRows(std::size_t end);

  const Screen* screen_ = nullptr;
  std::string characters_;  // the stream not yet taken
  // By row from 1: the row's text as last given.
  std::array<std::string, kRows + 1> given_{};
  int lastRowGiven_ = 0;          // the row whose line went out last; 0 for none
  bool lineOpen_ = false;         // the stream's last line has no line end yet
  int openRow_ = 0;               // the row that line tells, while it can go on; 0 for none
  std::string openCodes_;         // the codes of that row that the line holds
  int promptRow_ = 0;             // the prompt's row while a reply is typed
  std::size_t promptLength_ = 0;  // the codes before the reply on that row
  std::string prompt_;            // those codes
  bool replying_ = false;
  bool echoed_ = false;
  Text reply_;
  std::size_t editPosition_ = 0;
};

}  // namespace bbs
