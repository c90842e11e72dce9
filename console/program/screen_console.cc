/*
 * Joins a screen model, a display and a keyboard into one console. The output calls change the
 * model and then hand it to the display's update, except setColour, which leaves the display to
 * the next call. inputText edits a reply on the model key by key, reports it to the transcript
 * when there is one, and asks again until replyValue accepts the reply or a break ends the input.
 */
#include "console/program/screen_console.h"

#include "console/base/ends.h"
#include "console/screen/line_editor.h"

namespace bbs {

ScreenConsole::ScreenConsole(std::unique_ptr<Display> display, std::unique_ptr<Keyboard> keyboard,
                             Options options)
    : display_(std::move(display)), keyboard_(std::move(keyboard)), options_(options) {
  // Asks the member, because the display parameter is empty once moved from.
  screen_.setTranscript(display_->transcript());
}

ScreenConsole::~ScreenConsole() { display_->finish(screen_); }

void ScreenConsole::clearScreen() {
  screen_.clearScreen();
  display_->update(screen_);
}

void ScreenConsole::hideKeyLine() {
  screen_.hideKeyLine();
  display_->update(screen_);
}

void ScreenConsole::setColour(int foreground, int background, const CallSite& site) {
  screen_.setColour(foreground, background, site);
}

void ScreenConsole::locate(int row, int column, const CallSite& site) {
  screen_.locate(row, column, site);
  display_->update(screen_);
}

void ScreenConsole::printText(const Text& text) {
  screen_.printText(text);
  display_->update(screen_);
}

void ScreenConsole::printLine(const Text& text) {
  screen_.printLine(text);
  display_->update(screen_);
}

void ScreenConsole::printNumber(float number) {
  screen_.printNumber(number);
  display_->update(screen_);
}

void ScreenConsole::tabTo(int column) {
  screen_.tabTo(column);
  display_->update(screen_);
}

void ScreenConsole::writeCharacters(const Text& text) {
  screen_.writeCharacters(text);
  display_->update(screen_);
}

void ScreenConsole::lineEnd() {
  screen_.lineEnd();
  display_->update(screen_);
}

Text ScreenConsole::inputText(const Text& prompt) {
  for (;;) {
    screen_.writeCharacters(prompt);
    screen_.writeCharacters("? ");
    Transcript* const transcript = screen_.transcript();
    if (transcript != nullptr) transcript->beginReply();
    LineEditor editor(screen_);
    EditOutcome outcome = EditOutcome::More;
    while (outcome == EditOutcome::More) {
      if (transcript != nullptr) transcript->typed(editor.reply(), editor.editPosition());
      display_->show(screen_,
                     editor.insertMode() ? CursorShape::HalfBlock : CursorShape::Underline);
      outcome = editor.press(keyboard_->readKey());
    }
    if (transcript != nullptr) transcript->endReply(editor.reply());
    if (outcome == EditOutcome::Break) {
      // Keys waiting behind the break are dropped and the display updated first, because
      // endOnBreak leaves by an exception. No line end is written, so the cursor stays in the
      // reply's row.
      keyboard_->discardWaiting();
      display_->update(screen_);
      endOnBreak();
    }
    screen_.lineEnd();
    if (auto value = replyValue(editor.reply())) {
      display_->update(screen_);
      return *value;
    }
    // This second line end passes over a row: a short reply refused on row 3 puts the message on
    // row 5 and the new prompt on row 6.
    screen_.lineEnd();
    screen_.writeCharacters("Redo from start");
    screen_.lineEnd();
  }
}

void ScreenConsole::waitForKey() {
  display_->show(screen_, CursorShape::Hidden);
  // Discards after the screen is shown, so that a key pressed before then does not count as the
  // answer.
  keyboard_->discardWaiting();
  keyboard_->readKey();
}

void ScreenConsole::flush() { display_->show(screen_, CursorShape::Hidden); }

}  // namespace bbs
