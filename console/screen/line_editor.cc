#include "console/screen/line_editor.h"

#include <algorithm>

namespace bbs {

namespace {

constexpr std::size_t kNothingChanged = static_cast<std::size_t>(-1);

bool isWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9');
}

}  // namespace

LineEditor::LineEditor(Screen& screen)
    : screen_(screen),
      start_{static_cast<std::int8_t>(screen.cursorRow()),
             static_cast<std::int8_t>(screen.cursorColumn())} {}

LineEditor::Place LineEditor::printPosition(std::size_t index) const {
  if (index == 0) return start_;
  const Place last = cells_[index - 1];
  return Place{last.row, static_cast<std::int8_t>(last.column + 1)};
}

void LineEditor::placeCursorAt(std::size_t index) {
  const Place place = index < reply_.size() ? cells_[index] : printPosition(index);
  // A place scrolled off the top (a reply of more than 24 rows cannot be
  // typed, but the screen must stay valid) is shown at row 1.
  screen_.placeCursor(std::max<int>(place.row, 1), place.column);
}

void LineEditor::followScrolls(std::uint32_t scrollsBefore) {
  const std::uint32_t scrolls = screen_.scrollCount() - scrollsBefore;
  if (scrolls == 0) return;
  // Row 25 never scrolls; every other recorded row moves up with the text.
  auto shift = [scrolls](Place& place) {
    if (place.row <= Screen::kWindowRows) {
      place.row = static_cast<std::int8_t>(place.row - static_cast<int>(scrolls));
    }
  };
  shift(start_);
  for (Place& place : cells_) shift(place);
}

void LineEditor::redraw(std::size_t firstChanged, std::size_t oldLength) {
  if (firstChanged < reply_.size()) {
    const Place from = printPosition(firstChanged);
    screen_.placeCursor(std::max<int>(from.row, 1), from.column);
    for (std::size_t i = firstChanged; i < reply_.size(); ++i) {
      const std::uint32_t scrollsBefore = screen_.scrollCount();
      screen_.drawGlyph(static_cast<unsigned char>(reply_[i]));
      followScrolls(scrollsBefore);
      cells_[i] = Place{static_cast<std::int8_t>(screen_.cursorRow()),
                        static_cast<std::int8_t>(screen_.cursorColumn() - 1)};
    }
  }
  for (std::size_t i = reply_.size(); i < oldLength; ++i) {
    if (cells_[i].row >= 1) screen_.putCell(cells_[i].row, cells_[i].column, ' ');
  }
}

bool LineEditor::typeCharacter(unsigned char code, std::size_t& firstChanged) {
  if (insertMode_ || editPosition_ == reply_.size()) {
    if (reply_.size() >= kMaxReplyLength) {
      screen_.beep();
      return false;
    }
    reply_.insert(editPosition_, 1, static_cast<char>(code));
  } else {
    reply_[editPosition_] = static_cast<char>(code);
  }
  firstChanged = std::min(firstChanged, editPosition_);
  ++editPosition_;
  return true;
}

EditOutcome LineEditor::press(const Key& key) {
  const std::size_t oldLength = reply_.size();
  std::size_t firstChanged = kNothingChanged;
  auto backOneWord = [this] {
    std::size_t p = editPosition_;
    while (p > 0 && !isWordCharacter(reply_[p - 1])) --p;
    while (p > 0 && isWordCharacter(reply_[p - 1])) --p;
    editPosition_ = p;
  };
  auto onOneWord = [this] {
    std::size_t p = editPosition_;
    while (p < reply_.size() && isWordCharacter(reply_[p])) ++p;
    while (p < reply_.size() && !isWordCharacter(reply_[p])) ++p;
    editPosition_ = p;
  };
  auto left = [this] {
    if (editPosition_ > 0) --editPosition_;
  };
  auto right = [&] {
    if (editPosition_ < reply_.size()) {
      ++editPosition_;
    } else {
      typeCharacter(' ', firstChanged);
    }
  };
  auto deleteToEnd = [&] {
    if (editPosition_ < reply_.size()) {
      reply_.erase(editPosition_);
      firstChanged = editPosition_;
    }
  };
  auto deleteAll = [&] {
    reply_.clear();
    editPosition_ = 0;
    firstChanged = 0;
  };
  auto deleteAtPosition = [&] {
    if (editPosition_ < reply_.size()) {
      reply_.erase(editPosition_, 1);
      firstChanged = editPosition_;
    }
  };

  switch (key.name) {
    case KeyName::Character:
      switch (key.code) {
        case kEnterCode:
          placeCursorAt(editPosition_);
          return EditOutcome::Reply;
        case kCtrlCCode:
          placeCursorAt(reply_.size());
          return EditOutcome::Break;
        case kBackspaceCode:
          if (editPosition_ > 0) {
            --editPosition_;
            deleteAtPosition();
          } else {
            deleteAtPosition();
          }
          break;
        case kTabCode:
          while (typeCharacter(' ', firstChanged) && editPosition_ % 8 != 0) {
          }
          break;
        case 29:  // Ctrl-]
          insertMode_ = false;
          left();
          break;
        case 28:  // Ctrl-backslash
          insertMode_ = false;
          right();
          break;
        case 2:  // Ctrl-B
          insertMode_ = false;
          backOneWord();
          break;
        case 6:  // Ctrl-F
          insertMode_ = false;
          onOneWord();
          break;
        case 11:  // Ctrl-K
          insertMode_ = false;
          editPosition_ = 0;
          break;
        case 14:  // Ctrl-N
          insertMode_ = false;
          editPosition_ = reply_.size();
          break;
        case 5:  // Ctrl-E
          insertMode_ = false;
          deleteToEnd();
          break;
        case kEscapeCode:
        case 21:  // Ctrl-U
          insertMode_ = false;
          deleteAll();
          break;
        case 18:  // Ctrl-R
          insertMode_ = !insertMode_;
          break;
        case 20:  // Ctrl-T
          screen_.switchKeyLine();
          break;
        case 10:  // Ctrl-J
          break;
        case 7:   // Ctrl-G
        case 12:  // Ctrl-L
        case 30:  // Ctrl-^
        case 31:  // Ctrl-_
          screen_.beep();
          break;
        default:
          typeCharacter(key.code, firstChanged);
          break;
      }
      break;
    case KeyName::Left:
      insertMode_ = false;
      left();
      break;
    case KeyName::Right:
      insertMode_ = false;
      right();
      break;
    case KeyName::CtrlLeft:
      insertMode_ = false;
      backOneWord();
      break;
    case KeyName::CtrlRight:
      insertMode_ = false;
      onOneWord();
      break;
    case KeyName::Home:
      insertMode_ = false;
      editPosition_ = 0;
      break;
    case KeyName::End:
      insertMode_ = false;
      editPosition_ = reply_.size();
      break;
    case KeyName::CtrlEnd:
      insertMode_ = false;
      deleteToEnd();
      break;
    case KeyName::Insert:
      insertMode_ = !insertMode_;
      break;
    case KeyName::Delete:
      deleteAtPosition();
      break;
    case KeyName::Function:
      break;
    case KeyName::CtrlBreak:
    case KeyName::EndOfInput:
      placeCursorAt(reply_.size());
      return EditOutcome::Break;
    case KeyName::Up:
    case KeyName::Down:
    case KeyName::PageUp:
    case KeyName::PageDown:
    case KeyName::CtrlHome:
    case KeyName::CtrlPageUp:
    case KeyName::CtrlPageDown:
    case KeyName::ShiftTab:
    case KeyName::Unassigned:
      screen_.beep();
      break;
  }
  if (firstChanged != kNothingChanged) redraw(firstChanged, oldLength);
  placeCursorAt(editPosition_);
  return EditOutcome::More;
}

std::optional<Text> replyValue(const Text& reply) {
  std::size_t at = reply.find_first_not_of(' ');
  if (at == Text::npos) return Text();
  Text value;
  std::size_t rest;
  if (reply[at] == '"') {
    const std::size_t close = reply.find('"', at + 1);
    if (close == Text::npos) return reply.substr(at + 1);
    value = reply.substr(at + 1, close - at - 1);
    rest = close + 1;
  } else {
    const std::size_t comma = reply.find(',', at);
    rest = comma == Text::npos ? reply.size() : comma;
    value = textTrimRight(reply.substr(at, rest - at));
  }
  if (reply.find_first_not_of(' ', rest) != Text::npos) return std::nullopt;
  return value;
}

}  // namespace bbs
