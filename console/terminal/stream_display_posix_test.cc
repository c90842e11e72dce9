// The stream display of the plain line mode on a pipe: what reaches the
// terminal for the echo, a beep, the prompt printed again after a continue,
// and the line left open that a stop must end.
#include "console/terminal/stream_display.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/screen/line_editor.h"
#include "console/screen/screen.h"

namespace bbs {
namespace {

class StreamDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(ends_), 0);
    for (int end : ends_) {
      ::fcntl(end, F_SETFD, FD_CLOEXEC);
      ::fcntl(end, F_SETFL, O_NONBLOCK);
    }
    display_ = std::make_unique<StreamDisplay>(ends_[1], true);
    screen.setTranscript(display_->transcript());
    display_->watchLine([this](bool lineOpen) { lineOpen_.push_back(lineOpen); });
  }
  void TearDown() override {
    display_.reset();
    ::close(ends_[0]);
    ::close(ends_[1]);
  }

  /// The bytes written since the last call.
  std::string written() {
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends_[0], buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }

  /// Asks at the cursor as the console does: the prompt, then the reply.
  void ask(const std::string& prompt) {
    screen.writeCharacters(prompt);
    display_->transcript()->beginReply();
    editor_ = std::make_unique<LineEditor>(screen);
    show();
  }
  /// Presses the keys, showing the screen before each as the console does.
  void press(const std::vector<Key>& keys) {
    for (const Key& key : keys) {
      editor_->press(key);
      show();
    }
  }
  void show() {
    display_->transcript()->typed(editor_->reply(), editor_->editPosition());
    display_->show(screen, CursorShape::Underline);
  }

  Screen screen;
  std::unique_ptr<StreamDisplay> display_;
  std::unique_ptr<LineEditor> editor_;
  std::vector<bool> lineOpen_;  // what the watcher was told, in order

 private:
  int ends_[2] = {-1, -1};
};

Key character(char c) { return Key::character(static_cast<unsigned char>(c)); }

TEST_F(StreamDisplayTest, ABeepRingsTheBellAndPrintsNothing) {
  ask("Name? ");
  EXPECT_EQ(written(), "Name? ");
  press({character('A'), Key::named(KeyName::Unassigned), Key::named(KeyName::Unassigned)});
  EXPECT_EQ(written(), "A\a\a") << "one bell for each refused key, the echo unchanged";
  press({character('B')});
  EXPECT_EQ(written(), "B");
}

TEST_F(StreamDisplayTest, AContinuePrintsThePromptAndTheReplyAgainFromTheLineStart) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    std::string again;  // after a carriage return
  } cases[] = {
      {"an empty reply", {}, "Name? "},
      {"a reply, the cursor at its end", {character('A'), character('B')}, "Name? AB"},
      {"the cursor inside the reply",
       {character('A'), character('B'), character('C'), Key::named(KeyName::Left),
        Key::named(KeyName::Left)},
       "Name? ABC\b\b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen.clearScreen();
    ask("Name? ");
    press(c.keys);
    written();
    display_->printPromptAgain();
    EXPECT_EQ(written(), "\r" + c.again);
    // The reply goes on from there as if nothing had happened.
    press({character('z')});
    const std::string echo = written();
    EXPECT_EQ(echo.substr(0, 1), "z") << echo;
    display_->transcript()->endReply(editor_->reply());
    screen.lineEnd();
  }
}

TEST_F(StreamDisplayTest, WhatIsPrintedBeforeTheFirstQuestionGoesOutWithIt) {
  // The menu is drawn below the prompt before the prompt is asked: however
  // long that takes, the question comes first.
  screen.locate(9, 1);
  screen.printText("SELECTIONS : 1) TYPE 1");
  display_->update(screen);
  EXPECT_EQ(written(), "");
  screen.locate(7, 1);
  ask("Name? ");
  EXPECT_EQ(written(), "Name? ");
  press({character('A'), Key::character(kEnterCode)});
  display_->transcript()->endReply(editor_->reply());
  screen.lineEnd();
  display_->finish(screen);
  EXPECT_EQ(written(), "A\n\nSELECTIONS : 1) TYPE 1\n");
}

TEST_F(StreamDisplayTest, NoPromptNoReprintAndTheWatcherKnowsTheOpenLine) {
  display_->printPromptAgain();
  screen.printLine("a line");
  display_->show(screen, CursorShape::Hidden);
  EXPECT_EQ(written(), "a line\n");
  display_->printPromptAgain();
  EXPECT_EQ(written(), "") << "no prompt stands";
  ask("Name? ");
  written();
  display_->transcript()->endReply(editor_->reply());
  screen.lineEnd();
  display_->finish(screen);
  EXPECT_EQ(written(), "\n");
  // Told at the start (ended), then open at the prompt, then ended again.
  EXPECT_EQ(lineOpen_, (std::vector<bool>{false, true, false}));
}

}  // namespace
}  // namespace bbs
