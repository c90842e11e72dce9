#include "console/screen/line_editor.h"

#include <algorithm>

namespace bbs {

namespace {

constexpr std::size_t kNothingChanged = static_cast<std::size_t>(-1);

bool isWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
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

namespace {

/// What a key does to the reply.
enum class Action {
  Type,           // the character goes into the reply
  Reply,          // the reply is complete
  Break,          // the reply is abandoned
  Backspace,      // removes the character before the edit position
  Tab,            // blanks up to the next multiple of 8 characters
  Left,           // one character back
  Right,          // one character on; at the end, types a blank
  WordLeft,       // to the start of the word before
  WordRight,      // to the start of the next word
  Home,           // to the reply's start
  End,            // to the reply's end
  DeleteToEnd,    // removes the characters from the edit position on
  DeleteAll,      // empties the reply
  ToggleInsert,   // insert mode on or off
  Delete,         // removes the character at the edit position
  SwitchKeyLine,  // shows or hides row 25's key line
  Ignore,         // does nothing
  Beep,           // only beeps
};

/// The code of Ctrl and the character: Ctrl-B is 2, Ctrl-] is 29.
constexpr std::uint8_t ctrl(char c) { return static_cast<std::uint8_t>(c - '@'); }

struct ControlAlias {
  std::uint8_t code;
  Action action;
};

/// The control characters that edit; every other character is typed.
constexpr ControlAlias kControlAliases[] = {
    {kEnterCode, Action::Reply},         {kCtrlCCode, Action::Break},
    {kBackspaceCode, Action::Backspace}, {kTabCode, Action::Tab},
    {ctrl(']'), Action::Left},           {ctrl('\\'), Action::Right},
    {ctrl('B'), Action::WordLeft},       {ctrl('F'), Action::WordRight},
    {ctrl('K'), Action::Home},           {ctrl('N'), Action::End},
    {ctrl('E'), Action::DeleteToEnd},    {kEscapeCode, Action::DeleteAll},
    {ctrl('U'), Action::DeleteAll},      {ctrl('R'), Action::ToggleInsert},
    {ctrl('T'), Action::SwitchKeyLine},  {ctrl('J'), Action::Ignore},
    {ctrl('G'), Action::Beep},           {ctrl('L'), Action::Beep},
    {ctrl('^'), Action::Beep},           {ctrl('_'), Action::Beep},
};

struct NamedAlias {
  KeyName name;
  Action action;
};

/// What each named key does; a named key missing here only beeps.
constexpr NamedAlias kNamedAliases[] = {
    {KeyName::Left, Action::Left},           {KeyName::Right, Action::Right},
    {KeyName::CtrlLeft, Action::WordLeft},   {KeyName::CtrlRight, Action::WordRight},
    {KeyName::Home, Action::Home},           {KeyName::End, Action::End},
    {KeyName::CtrlEnd, Action::DeleteToEnd}, {KeyName::Insert, Action::ToggleInsert},
    {KeyName::Delete, Action::Delete},       {KeyName::Function, Action::Ignore},
    {KeyName::CtrlBreak, Action::Break},     {KeyName::EndOfInput, Action::Break},
};

Action actionOf(const Key& key) {
  if (key.name == KeyName::Character) {
    for (const ControlAlias& alias : kControlAliases) {
      if (alias.code == key.code) return alias.action;
    }
    return Action::Type;
  }
  for (const NamedAlias& alias : kNamedAliases) {
    if (alias.name == key.name) return alias.action;
  }
  return Action::Beep;
}

/// Moving along the reply and emptying it end insert mode; typing,
/// deleting a character and the other keys leave it as it is.
bool endsInsertMode(Action action) {
  switch (action) {
    case Action::Left:
    case Action::Right:
    case Action::WordLeft:
    case Action::WordRight:
    case Action::Home:
    case Action::End:
    case Action::DeleteToEnd:
    case Action::DeleteAll: return true;
    default: return false;
  }
}

}  // namespace

void LineEditor::deleteAt(std::size_t position, std::size_t count, std::size_t& firstChanged) {
  if (position >= reply_.size()) return;
  reply_.erase(position, count);
  firstChanged = position;
}

EditOutcome LineEditor::press(const Key& key) {
  const std::size_t oldLength = reply_.size();
  std::size_t firstChanged = kNothingChanged;
  const Action action = actionOf(key);
  if (endsInsertMode(action)) insertMode_ = false;
  switch (action) {
    case Action::Type: typeCharacter(key.code, firstChanged); break;
    case Action::Reply: placeCursorAt(editPosition_); return EditOutcome::Reply;
    case Action::Break: placeCursorAt(reply_.size()); return EditOutcome::Break;
    case Action::Backspace:
      if (editPosition_ > 0) --editPosition_;
      deleteAt(editPosition_, 1, firstChanged);
      break;
    case Action::Tab: {
      // All the blanks or none: a Tab that would take the reply past its
      // limit beeps and types nothing.
      const std::size_t blanks = 8 - editPosition_ % 8;
      const std::size_t reach = editPosition_ + blanks;
      const std::size_t growth =
          insertMode_ ? blanks : (reach > reply_.size() ? reach - reply_.size() : 0);
      if (reply_.size() + growth > kMaxReplyLength) {
        screen_.beep();
        break;
      }
      for (std::size_t blank = 0; blank < blanks; ++blank) typeCharacter(' ', firstChanged);
      break;
    }
    case Action::Left:
      if (editPosition_ > 0) --editPosition_;
      break;
    case Action::Right:
      if (editPosition_ < reply_.size()) {
        ++editPosition_;
      } else {
        typeCharacter(' ', firstChanged);
      }
      break;
    case Action::WordLeft:
      while (editPosition_ > 0 && !isWordCharacter(reply_[editPosition_ - 1])) --editPosition_;
      while (editPosition_ > 0 && isWordCharacter(reply_[editPosition_ - 1])) --editPosition_;
      break;
    case Action::WordRight:
      while (editPosition_ < reply_.size() && isWordCharacter(reply_[editPosition_]))
        ++editPosition_;
      while (editPosition_ < reply_.size() && !isWordCharacter(reply_[editPosition_]))
        ++editPosition_;
      break;
    case Action::Home: editPosition_ = 0; break;
    case Action::End: editPosition_ = reply_.size(); break;
    case Action::DeleteToEnd: deleteAt(editPosition_, Text::npos, firstChanged); break;
    case Action::DeleteAll:
      reply_.clear();
      editPosition_ = 0;
      firstChanged = 0;
      break;
    case Action::ToggleInsert: insertMode_ = !insertMode_; break;
    case Action::Delete: deleteAt(editPosition_, 1, firstChanged); break;
    case Action::SwitchKeyLine: screen_.switchKeyLine(); break;
    case Action::Ignore: break;
    case Action::Beep: screen_.beep(); break;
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
