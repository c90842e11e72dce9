// The stream of what is printed, on the real 80x25 screen: what each kind
// of printing gives, one named case per row of the table.
#include "console/screen/transcript.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/screen/screen.h"

namespace bbs {
namespace {

std::string blanks(std::size_t count) { return std::string(count, ' '); }

// Each case prints on a fresh screen and is caught up once at the end, so the expected lines come
// in the order of the rows, not of the printing. Only a scroll or a clear makes rows go out
// earlier.
TEST(Transcript, TellsTheScreenRowByRow) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> print;
    std::string stream;  // after a catch-up at the end
  } cases[] = {
      {"a label and its value on one row are one line",
       [](Screen& s) {
         s.locate(13, 21);
         s.printLine("Lines Processed = ");
         s.locate(14, 16);
         s.printLine("Characters Converted = ");
         // The label fills columns 21 to 38, its last blank included. The number is printed with a
         // blank before it, which falls on column 38, so the 7 stands in column 39 and the line
         // has one blank after the "=".
         s.locate(13, 38);
         s.printNumber(7);
         s.locate(14, 38);
         s.printNumber(42);
       },
       blanks(20) + "Lines Processed = 7\n" + blanks(15) + "Characters Converted = 42\n"},
      {"a counter printed again and again is its last value",
       [](Screen& s) {
         // No catch-up falls between the prints, so the row is compared once, when it holds 1000.
         // Rows 1 to 21 give no empty lines because no row was given before.
         for (int line = 1; line <= 1000; ++line) {
           s.locate(22, 1);
           s.printText("Line Number  :");
           s.printNumber(static_cast<float>(line));
         }
       },
       "Line Number  : 1000\n"},
      {"blank rows between rows are empty lines",
       [](Screen& s) {
         // "first" stands on row 1 and "second" on row 4, so the blank rows 2 and 3 become the two
         // empty lines.
         s.printLine("first");
         s.printLine("");
         s.printLine("");
         s.printLine("second");
       },
       "first\n\n\nsecond\n"},
      {"a row of blanks gives no line, and its blanks stand before nothing",
       [](Screen& s) {
         s.locate(9, 1);
         // The 79 blanks leave the row's text empty, the same as before. Of the text printed over
         // them, the blanks inside stay and those at the end are dropped.
         s.printText(blanks(79));
         s.locate(9, 1);
         s.printText("prompt ? a  b  ");
       },
       "prompt ? a  b\n"},
      {"a text past column 80 wraps onto the next row",
       [](Screen& s) { s.printText(std::string(85, 'w')); },
       std::string(80, 'w') + "\n" + std::string(5, 'w') + "\n"},
      {"rows that scroll away are given before they go, blank ones too",
       [](Screen& s) {
         // Row 24 is the last row of the window, so these lines scroll. "one" has moved to row 22
         // when "two" goes out from row 24, and the blank row 23 between them gives the empty
         // line.
         s.locate(24, 1);
         s.printLine("one");
         s.printLine("");
         s.printLine("two");
         s.printLine("three");
       },
       "one\n\ntwo\nthree\n"},
      {"what a clear wipes out is given first",
       [](Screen& s) {
         // "after" stands on row 3 but gets no empty lines before it, as the clear also forgets
         // which row was given last.
         s.printText("gone soon");
         s.clearScreen();
         s.locate(3, 1);
         s.printText("after");
       },
       "gone soon\nafter\n"},
      {"a beep and colours add nothing",
       [](Screen& s) {
         s.setColour(14, 1);
         // The beep leaves row 1 blank and "seen" goes to row 2; with no row given before it, the
         // blank row adds no line.
         s.printLine("\a");
         s.printText("seen");
       },
       "seen\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    Transcript transcript;
    screen.setTranscript(&transcript);
    c.print(screen);
    transcript.catchUp();
    EXPECT_EQ(transcript.text(), c.stream);
    transcript.catchUp();  // nothing has changed since
    EXPECT_EQ(transcript.text(), c.stream);
  }
}

// Moving the cursor up puts "two" on row 2 from column 4, where "one" ended, so it comes first
// with three blanks before it. Three moves left after "ab" go through columns 2 and 1 to column 80
// of row 2, hence 79 blanks before the "z". In new cases, text right behind a \x code must not
// start with a hex digit, or the compiler reads it as part of the code.
TEST(Transcript, CursorCodesThatChangeRowKeepTheRowsApart) {
  struct Case {
    const char* name;
    int row, column;
    std::string characters;
    std::string expected;
  } cases[] = {
      {"home", 3, 1, "one\x0btwo", "two\n\none\n"},
      {"down", 3, 1, "one\x1ftwo", "one\n   two\n"},
      {"up", 3, 1, "one\x1etwo", "   two\none\n"},
      {"right from past the end onto the next row", 3, 78, "one\x1ctwo", blanks(77) + "one\ntwo\n"},
      {"left from column 1 onto the previous row", 3, 1, "ab\x1d\x1d\x1dz", blanks(79) + "z\nab\n"},
      {"right within the row", 3, 1, "one\x1ctwo", "one two\n"},
      {"left within the row", 3, 1, "one\x1dtwo", "ontwo\n"},
      {"down from row 24 does not move", 24, 1, "one\x1ftwo", "onetwo\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    Transcript transcript;
    screen.setTranscript(&transcript);
    screen.locate(c.row, c.column);
    screen.writeCharacters(c.characters);
    transcript.catchUp();
    EXPECT_EQ(transcript.text(), c.expected);
  }
}

TEST(Transcript, PromptsComeInTheOrderTheyAreAsked) {
  Screen screen;
  Transcript transcript;
  screen.setTranscript(&transcript);
  screen.locate(20, 1);
  screen.printText("SELECT TYPE :");  // drawn first, asked second
  screen.locate(7, 1);
  screen.printText("Name? ");
  // Only rows 1 to 6 catch up here, and they are blank; the text on row 20 waits although it was
  // drawn first.
  transcript.beginReply();
  EXPECT_EQ(transcript.text(), "Name? ");
  screen.printText("LIST");  // the echo, which the stream leaves out
  transcript.endReply("LIST");
  screen.lineEnd();
  screen.locate(7, 1);
  // This overwrites "Name? LIST", so the row no longer begins with the open line's codes and goes
  // out as a line of its own.
  screen.printText("Created: TEMP");
  screen.locate(20, 15);
  // Row 7 goes out first, then an empty line for each of the rows 8 to 19, which are the 12 in the
  // expected text. The cursor in column 15 makes the prompt 14 codes long, one blank more than was
  // printed.
  transcript.beginReply();
  screen.printText("2");
  transcript.endReply("2");
  screen.printText("*Break*");  // behind the reply, on its row
  // Row 20 has only grown behind the reply, so "*Break*" joins the open line, and the expected
  // text has no line end.
  transcript.catchUp();
  EXPECT_EQ(transcript.text(),
            "Name? LIST\nCreated: TEMP\n" + std::string(12, '\n') + "SELECT TYPE : 2*Break*");
}

TEST(Transcript, CatchUpsWhileThePrintingGoesOnNeverChangeTheOrder) {
  // A question whose menu stands below its prompt: the menu is drawn, the
  // prompt asked above it, and the lines that answer it printed between.
  using Step = std::function<void(Screen&, Transcript&)>;
  const std::vector<Step> menuThenName = {
      [](Screen& s, Transcript&) {
        s.locate(10, 1);
        s.printLine("SELECTIONS : 1) TYPE 1");
        s.printLine("             2) TYPE 2");
        s.locate(14, 1);
        s.printText("SELECT TYPE :");
      },
      [](Screen& s, Transcript& t) {
        s.locate(7, 1);
        s.printText("Name? ");
        t.beginReply();
        s.printText("AB");
      },
  };
  // The reply is still open when these steps start, so the first of them must call endReply;
  // otherwise even the last catch-up would give nothing.
  struct Case {
    const char* name;
    std::vector<Step> after;  // what follows the reply "AB"
    std::string stream;
  } cases[] = {
      {"Enter, then a line between the prompt and the menu",
       {[](Screen& s, Transcript& t) {
          // The line end moves the cursor to row 8, where "Created: TEMP" is printed. The blank
          // row 9 gives one empty line before the menu on row 10, and rows 12 and 13 give two
          // before row 14.
          t.endReply("AB");
          s.lineEnd();
        },
        [](Screen& s, Transcript&) { s.printLine("Created: TEMP"); },
        [](Screen& s, Transcript&) { s.locate(14, 15); }},
       "Name? AB\nCreated: TEMP\n\nSELECTIONS : 1) TYPE 1\n             2) TYPE 2\n\n\n"
       "SELECT TYPE :\n"},
      {"a break: the prompt's line once, with *Break* behind the reply",
       {[](Screen&, Transcript& t) { t.endReply("AB"); },
        [](Screen& s, Transcript&) { s.writeCharacters("*Break*"); }},
       "Name? AB*Break*\n\n\nSELECTIONS : 1) TYPE 1\n             2) TYPE 2\n\n\n"
       "SELECT TYPE :\n"},
  };
  for (const auto& c : cases) {
    std::vector<Step> steps = menuThenName;
    steps.insert(steps.end(), c.after.begin(), c.after.end());
    // A catch-up after no step, after each step alone from the prompt on,
    // and after every one of those.
    for (std::size_t pattern = 0; pattern <= steps.size() + 1; ++pattern) {
      // After the first step the cursor stands on row 14, so a catch-up there would give the menu
      // before "Name? " and the stream would rightly differ.
      if (pattern == 1) continue;  // the prompt is not asked yet
      SCOPED_TRACE(std::string(c.name) + ", catch-ups " +
                   (pattern == 0              ? "at the end only"
                    : pattern <= steps.size() ? "after step " + std::to_string(pattern)
                                              : "after every step from the prompt"));
      Screen screen;
      Transcript transcript;
      screen.setTranscript(&transcript);
      for (std::size_t step = 1; step <= steps.size(); ++step) {
        steps[step - 1](screen, transcript);
        // With 5 steps, patterns 2 to 5 catch up after that one step and pattern 6 after each step
        // from the second on. After step 2 the reply is still being typed, so that catch-up gives
        // nothing.
        if (pattern == step || (pattern > steps.size() && step > 1)) transcript.catchUpToCursor();
      }
      transcript.catchUp();
      EXPECT_EQ(transcript.text(), c.stream);
    }
  }
}

TEST(Transcript, TheRowsUpToTheCursorGoOutWhileThoseBelowWait) {
  Screen screen;
  Transcript transcript;
  screen.setTranscript(&transcript);
  screen.locate(20, 1);
  screen.printText("below");
  screen.locate(3, 1);
  screen.printText("Line Number : 7");  // a counter, the cursor behind it
  transcript.catchUpToCursor();
  EXPECT_EQ(transcript.text(), "Line Number : 7\n");
  // Row 3 was given last, so the blank rows 4 to 19 give 16 empty lines before row 20.
  transcript.catchUp();
  EXPECT_EQ(transcript.text(), "Line Number : 7\n" + std::string(16, '\n') + "below\n");
}

TEST(Transcript, ThePromptStaysKnownWhileItsReplyIsTyped) {
  Screen screen;
  Transcript transcript;
  screen.setTranscript(&transcript);
  screen.locate(7, 1);
  screen.printText("Name of .BBS File to Convert ? ");
  transcript.beginReply();
  // The prompt is kept with its last blank: 31 codes, with the cursor in column 32.
  EXPECT_EQ(transcript.prompt(), "Name of .BBS File to Convert ? ");
  // This only stores the reply for the display to read; the stream gets its characters in
  // endReply.
  transcript.typed("AB", 2);
  EXPECT_EQ(transcript.reply(), "AB");
}

}  // namespace
}  // namespace bbs
