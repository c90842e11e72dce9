/*
 * Tells a screen as lines of text by comparing each row with what the stream was last given for
 * it. Catch-ups go through giveRows, which continues the open line or starts a new one, and the
 * codes gather in characters_ until takeStreamBytes converts and drops them. beforeScroll and
 * beforeClear must run while the screen still holds the old rows. Between beginReply and endReply
 * catch-ups give nothing; endReply then records the reply's rows as given.
 */
#include "console/screen/transcript.h"

#include <algorithm>

#include "console/base/cp437.h"
#include "console/screen/screen.h"

namespace bbs {

std::string Transcript::streamBytes(const std::string& codes) {
  std::string bytes;
  bytes.reserve(codes.size());
  for (char c : codes) {
    const auto code = static_cast<unsigned char>(c);
    if (code == '\n' || (code >= 32 && code < 127)) {
      bytes += c;
    } else {
      bytes += cp437Utf8(code);
    }
  }
  return bytes;
}

std::string Transcript::takeStreamBytes() {
  std::string bytes = streamBytes(characters_);
  characters_.clear();
  return bytes;
}

std::string Transcript::rowCodes(int row) const {
  int end = Screen::kColumns;
  while (end > 0 && screen_->cell(row, end).code == ' ') --end;
  std::string codes(static_cast<std::size_t>(end), ' ');
  for (int column = 1; column <= end; ++column) {
    codes[static_cast<std::size_t>(column - 1)] =
        static_cast<char>(screen_->cell(row, column).code);
  }
  return codes;
}

void Transcript::closeOpenRow() {
  if (lineOpen_) characters_ += '\n';
  lineOpen_ = false;
  openRow_ = 0;
}

// While nothing has been given, no empty lines are added, so the stream does not start with the
// blank top of the screen. With row 1 given last and rows 2 and 3 blank, row 4 gets two.
void Transcript::blankRowsBefore(int row) {
  if (lastRowGiven_ <= 0) return;
  for (int between = lastRowGiven_ + 1; between < row; ++between) {
    if (rowCodes(between).empty()) characters_ += '\n';
  }
}

void Transcript::giveRows(int first, int last) {
  for (int row = first; row <= last; ++row) {
    std::string codes = rowCodes(row);
    std::string& given = given_[static_cast<std::size_t>(row)];
    if (codes == given) continue;
    // With "Name? AB" open and the row now "Name? AB*Break*", only "*Break*" goes out. A row that
    // no longer begins with the open codes goes out whole, on a new line.
    if (row == openRow_ && lineOpen_ && codes.size() > openCodes_.size() &&
        codes.compare(0, openCodes_.size(), openCodes_) == 0) {
      // Printed behind what the open line holds: the line goes on.
      characters_.append(codes, openCodes_.size(), std::string::npos);
      openCodes_ = codes;
    } else if (!codes.empty()) {
      closeOpenRow();
      blankRowsBefore(row);
      characters_ += codes;
      characters_ += '\n';
    } else {
      given = std::move(codes);  // a row cleared gives no line
      continue;
    }
    given = std::move(codes);
    lastRowGiven_ = row;
  }
}

void Transcript::catchUp() {
  if (replying_ || screen_ == nullptr) return;
  giveRows(1, kRows);
}

void Transcript::catchUpToCursor() {
  if (replying_ || screen_ == nullptr) return;
  giveRows(1, std::min(screen_->cursorRow(), kRows));
}

void Transcript::beforeScroll() {
  if (screen_ == nullptr) return;
  // This gives nothing while a reply is typed, but the rows' texts must still move up below.
  catchUp();
  std::move(given_.begin() + 2, given_.begin() + Screen::kWindowRows + 1, given_.begin() + 1);
  given_[Screen::kWindowRows].clear();
  // Row 1 becomes 0, which matches no row, so text printed later cannot continue the line of a row
  // that has gone.
  auto up = [](int& row) {
    if (row >= 1 && row <= Screen::kWindowRows) --row;
  };
  up(lastRowGiven_);
  up(openRow_);
  if (replying_ && promptRow_ > 1 && promptRow_ <= Screen::kWindowRows) --promptRow_;
}

void Transcript::beforeClear() {
  if (screen_ == nullptr) return;
  catchUp();
  for (auto& given : given_) given.clear();
  closeOpenRow();
  lastRowGiven_ = 0;
}

void Transcript::beginReply() {
  if (screen_ != nullptr) {
    promptRow_ = screen_->cursorRow();
    promptLength_ =
        static_cast<std::size_t>(std::min(screen_->cursorColumn(), Screen::kColumns + 1) - 1);
    giveRows(1, promptRow_ - 1);
    // The prompt's row up to the cursor, its last blank included, as a line
    // of its own: a question asked again on the same row is asked again.
    std::string prompt = rowCodes(promptRow_);
    // rowCodes drops the blank at the end: "Name? " with the cursor in column 7 has length 6 but
    // only 5 codes, so the resize puts the blank back. It also cuts off codes from the cursor on.
    prompt.resize(promptLength_, ' ');
    closeOpenRow();
    blankRowsBefore(promptRow_);
    characters_ += prompt;
    lineOpen_ = true;
    openRow_ = promptRow_;
    openCodes_ = prompt;
    prompt_ = std::move(prompt);
    lastRowGiven_ = promptRow_;
  }
  replying_ = true;
  reply_.clear();
  editPosition_ = 0;
}

void Transcript::noteReplyRows(std::size_t end) {
  // The - 1 keeps a reply that just fills a row on that row: with 80 columns, end 80 is 0 rows
  // down and end 81 is 1.
  const int rowsDown = end == 0 ? 0 : static_cast<int>((end - 1) / Screen::kColumns);
  const int lastRow = std::min(promptRow_ + rowsDown, Screen::kWindowRows);
  for (int row = promptRow_; row <= lastRow; ++row) {
    // Without this the next catch-up would find the echoed reply as a change and give it again.
    given_[static_cast<std::size_t>(row)] = rowCodes(row);
  }
  const std::size_t onLastRow = end - static_cast<std::size_t>(rowsDown) * Screen::kColumns;
  openCodes_ = rowCodes(lastRow);
  openCodes_.resize(onLastRow, ' ');
  openRow_ = lastRow;
  lastRowGiven_ = lastRow;
}

void Transcript::endReply(const Text& reply) {
  replying_ = false;
  reply_.clear();
  if (!echoed_) characters_.append(reply.data(), reply.size());
  lineOpen_ = true;
  if (screen_ != nullptr) noteReplyRows(promptLength_ + reply.size());
}

}  // namespace bbs
