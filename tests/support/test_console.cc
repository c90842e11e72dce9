/*
 * Turns scripted bytes into queued keys and records console output as one readable text.
 * ScriptedKeyboard passes bytes through its decoder into a queue that readKey empties from the
 * front. FakeConsole appends to transcript_ and moves column_ along with it.
 */
#include "tests/support/test_console.h"

#include <cstdio>

namespace bbs {

void ScriptedKeyboard::type(std::string_view bytes) {
  for (char byte : bytes) {
    Key key;
    // The decoder is a member, so its state carries over from one call of type to the next; a byte
    // for which it returns false queues no key.
    if (decoder_.decode(static_cast<unsigned char>(byte), key)) {
      keys_.push_back(key);
    }
  }
}

Key ScriptedKeyboard::readKey() {
  if (keys_.empty()) return Key::named(KeyName::EndOfInput);
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace bbs

namespace bbs::testing {

void FakeConsole::clearScreen() {
  transcript_ += "<clear>";
  column_ = 1;
}

void FakeConsole::setColour(int foreground, int background, const CallSite&) {
  transcript_ += "<colour " + std::to_string(foreground) + "," + std::to_string(background) + ">";
}

void FakeConsole::locate(int row, int column, const CallSite&) {
  transcript_ += "<at " + std::to_string(row) + "," + std::to_string(column) + ">";
  column_ = column;
}

void FakeConsole::printLine(const Text& text) {
  writeCharacters(text);
  lineEnd();
}

void FakeConsole::printNumber(float number) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(number));
  printLine(text);
}

// Writes nothing when the cursor is already at or past the column; from column 5, tabTo(8) writes
// three spaces.
void FakeConsole::tabTo(int column) {
  while (column_ < column) writeCharacters(" ");
}

Text FakeConsole::inputText(const Text& prompt) {
  writeCharacters(prompt + "? ");
  const auto end = replies_.find('\n');
  Text reply = end == std::string::npos ? Text() : replies_.substr(0, end);
  // Removes the reply together with its newline, so the next call starts at the next reply.
  replies_.erase(0, end == std::string::npos ? replies_.size() : end + 1);
  writeCharacters(reply);
  lineEnd();
  return reply;
}

void FakeConsole::writeCharacters(const Text& text) {
  transcript_ += text;
  column_ += static_cast<int>(text.size());
}

void FakeConsole::lineEnd() {
  transcript_ += '\n';
  column_ = 1;
}

}  // namespace bbs::testing
