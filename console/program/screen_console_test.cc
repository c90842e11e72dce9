/*
 * Drives the console's line input and key wait with scripted keys, and checks the value returned,
 * the cells and cursor left on the screen, and the printed stream. The keys are queued before the
 * call, by the constructor or by type and press, since inputText does not return until Enter or a
 * break.
 */
#include "tests/support/test_console.h"

#include <gtest/gtest.h>

#include "console/program/program_end.h"

namespace bbs {
namespace {

/// Runs the action and reports whether it ended like a break.
template <typename Action>
bool endsWithBreak(Action action) {
  // An exception of another type passes through to the test; an end that is no break gives false.
  try {
    action();
  } catch (const EndRequest& end) {
    return end.isBreak;
  }
  return false;
}

TEST(InputText, PromptReplyAndCursor) {
  TestConsole console("names.bbs\r");
  console.locate(7, 1);
  EXPECT_EQ(console.inputText("Name of .BBS File to Convert "), "names.bbs");
  const Text row = console.screen().rowText(7);
  // The prompt is 29 characters long, so the question mark stands at index 29 and the reply starts
  // at 31.
  EXPECT_EQ(row.substr(29, 2), "? ");
  EXPECT_EQ(row.substr(31, 9), "names.bbs");
  EXPECT_EQ(console.screen().cursorRow(), 8);
  EXPECT_EQ(console.screen().cursorColumn(), 1);
}

TEST(InputText, LongPromptWrapsWithoutTheFitRule) {
  TestConsole console("x\r");
  console.locate(3, 71);
  console.inputText("0123456789abc");
  // Columns 71 to 80 take ten characters, and the other three go on in row 4.
  EXPECT_EQ(console.screen().rowText(3).substr(70), "0123456789");
  EXPECT_EQ(console.screen().rowText(4).substr(0, 6), "abc? x");
  EXPECT_EQ(console.screen().cursorRow(), 5);
}

TEST(InputText, LineEndFromTheRowOfTheEditPosition) {
  TestConsole console;
  console.locate(3, 1);
  console.type(std::string(90, 'x'));  // the reply reaches row 4
  console.press(Key::named(KeyName::Home));
  console.type("\r");
  console.inputText("");
  EXPECT_EQ(console.screen().cursorRow(), 4);  // below row 3, where Home is
}

TEST(InputText, RedoFromStart) {
  TestConsole console("a,b\r\"c\"\r");
  console.locate(3, 1);
  console.screen().putCell(4, 1, '#');  // the row passed over stays as it is
  EXPECT_EQ(console.inputText("Q"), "c");
  const Screen& screen = console.screen();
  EXPECT_EQ(screen.rowText(3).substr(0, 7), "Q? a,b ");
  EXPECT_EQ(screen.rowText(4).substr(0, 2), "# ");
  EXPECT_EQ(screen.rowText(5).substr(0, 16), "Redo from start ");
  EXPECT_EQ(screen.rowText(6).substr(0, 7), "Q? \"c\" ");
  EXPECT_EQ(screen.cursorRow(), 7);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(InputText, BreakAndEndOfInput) {
  // The octal escape stops at three digits; a hex one would swallow the a and f of "after" as
  // well.
  TestConsole console("abc\003after\r");
  console.locate(2, 1);
  EXPECT_TRUE(endsWithBreak([&] { console.inputText("Name"); }));
  EXPECT_EQ(console.screen().cursorRow(), 2);
  EXPECT_EQ(console.screen().cursorColumn(), 10);  // behind "Name? abc"
  EXPECT_EQ(console.printed(), "Name? abc");

  // This script runs out with no Enter, which counts as a break.
  TestConsole exhausted("abc");
  EXPECT_TRUE(endsWithBreak([&] { exhausted.inputText("Name"); }));
}

TEST(InputText, PrintedStreamShowsTheFinishedReply) {
  // The backspace removes the x, and the printed stream holds the reply as it ended, not each key.
  TestConsole console("abx\bc\r");
  console.printLine("Menu");
  console.inputText("Choice");
  console.printNumber(3);
  EXPECT_EQ(console.printed(), "Menu\nChoice? abc\n 3\n");
}

TEST(WaitForKey, TakesOneKey) {
  TestConsole console("xy\r", true);
  EXPECT_TRUE(console.isInteractive());
  // Takes the x, leaving y and Enter for the input below.
  console.waitForKey();
  EXPECT_EQ(console.inputText(""), "y");
}

}  // namespace
}  // namespace bbs
