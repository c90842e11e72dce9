/*
 * Checks the renderer from two sides: the exact bytes a frame or an end appends, and what a small
 * terminal emulator shows after acting on them. The fixture's screen, shadow and terminal carry
 * over from frame to frame, so a frame is judged as a step from the one before, and several tests
 * begin with a frame only to get the clear and full draw out of the way. Tests of the end bytes
 * and of plain text rows look at the output alone and leave the emulator out.
 */
#include "console/terminal/renderer.h"

#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/base/cp437.h"
#include "tests/support/xterm_capabilities.h"

namespace bbs {
namespace {

using testing::xtermCapabilities;

/// A terminal that understands exactly the sequences of xtermCapabilities,
/// to check that a run of frames leaves the terminal showing the screen.
class TestTerminal {
 public:
  // Builds the way back from glyph to code. emplace keeps the first code that has a glyph, so
  // codes sharing one would read back as the lowest.
  TestTerminal() {
    for (int code = 0; code < 256; ++code) {
      glyphs_.emplace(std::string(cp437Utf8(static_cast<unsigned char>(code))), code);
    }
    // Plain assignment, as it has to replace an entry already made: a blank must read back as 32,
    // which is what asShown turns code 0 into.
    glyphs_[" "] = ' ';  // code 0 shows as a blank too
  }

  // Carries on from the cursor and attributes the last call left, as a real terminal would. It
  // returns nothing because a fatal assertion inside needs a void function; a glyph outside the
  // table makes at() throw, which fails the test.
  void apply(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      if (bytes[i] == '\a') {
        ++bells;
        ++i;
      } else if (bytes[i] == '\r') {
        column = 1;
        ++i;
      } else if (bytes[i] == '\n') {
        // There is no scrolling here: a line feed on row 25 would put the row at 26, outside the
        // cells.
        ++row;
        ++i;
      } else if (bytes[i] == '\x1b') {
        i = escape(bytes, i);
      } else {
        // The lead byte tells the length of a UTF-8 sequence: E2 96 8C begins with a byte from E0
        // up, so three bytes are one glyph and take one column.
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead >= 0xE0)
          length = 3;
        else if (lead >= 0xC0)
          length = 2;
        const std::string glyph = bytes.substr(i, length);
        ASSERT_LE(column, 80) << "drawing relies on a pending wrap";
        cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)] =
            Cell{static_cast<std::uint8_t>(glyphs_.at(glyph)), attribute()};
        // After a glyph in column 80 this stands at 81, and the next glyph fails the assertion
        // above unless a move or a carriage return came first.
        ++column;
        i += length;
      }
    }
  }

  std::array<Cell, 2000> cells{};
  int row = 1, column = 1;
  int bells = 0;
  bool cursorVisible = true;
  int cursorStyle = 0;

 private:
  // Packs the state into the display's attribute byte. The colour table is its own inverse, so the
  // renderer's table undoes itself here: after 93 and 44, foreground 11 gives 6 + 8 = 14 and
  // background 4 gives 1, so the byte is 16 + 14 = 30. Bold counts as bright, which lets 8-colour
  // and 256-colour output be compared with the same model.
  std::uint8_t attribute() const {
    constexpr int kDisplayColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    int foregroundColour = kDisplayColour[foreground_ & 7] + ((foreground_ & 8) || bold_ ? 8 : 0);
    return static_cast<std::uint8_t>((blink_ ? 128 : 0) + 16 * kDisplayColour[background_] +
                                     foregroundColour);
  }

  // Acts on the sequence starting at i and returns the index just after it. The parameters run up
  // to the first letter: in ESC [ 3 ; 10 H the body is "3;10" and the final H.
  std::size_t escape(const std::string& bytes, std::size_t i) {
    // The one sequence without a bracket, from the keypad bytes; the general scan would take a
    // later letter for its end.
    if (bytes.compare(i, 2, "\x1b>") == 0) return i + 2;
    std::size_t end = i + 2;
    while (end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end]))) ++end;
    const std::string body = bytes.substr(i + 2, end - i - 2);
    const char final = bytes[end];
    if (final == 'H') {
      // A bare H means the top left corner, so both are set before any parameters are read.
      row = 1;
      column = 1;
      if (!body.empty()) std::sscanf(body.c_str(), "%d;%d", &row, &column);
    } else if (final == 'J') {
      cells.fill(Cell{' ', 0x07});
    } else if (final == 'q') {
      cursorStyle = std::atoi(body.c_str());
    } else if (final == 'l' || final == 'h') {
      // The body has to be looked at, since the keypad bytes also hold a sequence ending in l,
      // with ?1.
      if (body == "?25") cursorVisible = final == 'h';
    } else if (final == 'm') {
      std::size_t at = 0;
      // Runs at least once, so an empty body reads as 0 and resets. atoi stops at the semicolon:
      // for "0;1" the first pass reads 0, the second starts at index 2 and reads 1.
      do {
        const int value = std::atoi(body.c_str() + at);
        if (value == 0) {
          foreground_ = 7;
          background_ = 0;
          blink_ = false;
          bold_ = false;
        } else if (value == 1) {
          bold_ = true;
        } else if (value == 5) {
          blink_ = true;
        } else if (value >= 30 && value <= 37) {
          foreground_ = value - 30;
        } else if (value >= 90 && value <= 97) {
          foreground_ = value - 90 + 8;
        } else if (value >= 40 && value <= 47) {
          background_ = value - 40;
        }
        at = body.find(';', at);
        if (at != std::string::npos) ++at;
      } while (at != std::string::npos);
    }
    return end + 1;
  }

  std::map<std::string, int> glyphs_;
  int foreground_ = 7, background_ = 0;
  bool blink_ = false, bold_ = false;
};

/// The cells as a terminal can show them: code 0 looks like a blank.
std::array<Cell, 2000> asShown(std::array<Cell, 2000> cells) {
  for (Cell& cell : cells) {
    if (cell.code == 0) cell.code = ' ';
  }
  return cells;
}

// Holds one model, one shadow and one terminal for a test. Shadow and terminal agree only as long
// as every frame goes through frame(), which starts with an empty string and so returns that
// frame's bytes alone.
class RendererTest : public ::testing::Test {
 protected:
  /// Renders one frame, lets the test terminal act on it, returns its bytes.
  std::string frame(CursorShape cursor = CursorShape::Hidden) {
    std::string out;
    renderFrame(capabilities, shadow, screen, cursor, out);
    terminal.apply(out);
    return out;
  }

  // With 256 colours bright foregrounds are sent as 90 to 97; a test that wants them as bold swaps
  // in the 8-colour set.
  TerminalCapabilities capabilities = xtermCapabilities(256);
  TerminalShadow shadow;
  Screen screen;
  TestTerminal terminal;
};

TEST_F(RendererTest, FirstFrameClearsAndDrawsEverything) {
  screen.setColour(15, 6);
  screen.clearScreen();
  screen.printText("hello \xdd\xc9\x01");
  const std::string out = frame();
  // Searching backwards from position 0 can only match at the very start. The cursor is hidden
  // first because a fresh shadow assumes it visible, and attributes are reset before the clear, as
  // some terminals clear with the current background.
  EXPECT_EQ(out.rfind("\x1b[?25l\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_EQ(terminal.cells, asShown(screen.cells()));
  EXPECT_NE(out.find("hello \xe2\x96\x8c\xe2\x95\x94\xe2\x98\xba"), std::string::npos);
}

TEST_F(RendererTest, NothingSentWhenNothingChanged) {
  frame();
  EXPECT_EQ(frame(), "");
  screen.locate(5, 5);  // a cursor move alone, hidden cursor: nothing to show
  EXPECT_EQ(frame(), "");
  frame(CursorShape::Underline);
  EXPECT_EQ(frame(CursorShape::Underline), "");
}

TEST_F(RendererTest, OnlyChangedCellsAndColoursOnlyWhenTheyChange) {
  frame();
  screen.locate(3, 10);
  screen.setColour(14, 1);
  screen.printText("abcd");
  std::string out = frame();
  // Colour 14 is 8 + 6, and 6 maps to ANSI 3, hence 93; background 1 maps to ANSI 4, hence 44. No
  // reset comes first, since neither blink nor bold has to go off.
  EXPECT_EQ(out, "\x1b[3;10H\x1b[93m\x1b[44mabcd");  // one jump, one colour change

  screen.locate(3, 12);
  screen.printText("X");  // same colours: no attribute bytes
  EXPECT_EQ(frame(), "\x1b[3;12HX");

  screen.setColour(14, 2);
  screen.locate(3, 20);
  screen.printText("Y");  // only the background changed
  // The cursor stands in column 13 after the X, and a gap of 7 cells is over the 3 that would be
  // drawn again, so it jumps.
  EXPECT_EQ(frame(), "\x1b[3;20H\x1b[42mY");
  EXPECT_EQ(terminal.cells, asShown(screen.cells()));
}

TEST_F(RendererTest, BlinkOffAndBoldBrightNeedAReset) {
  frame();
  // Colour 20 is 16 + 4: colour 4 blinking. Going on to plain 4 then changes nothing but the
  // blink, which takes a full reset.
  screen.setColour(20, 0);
  screen.printText("b");
  EXPECT_NE(frame().find("\x1b[5m"), std::string::npos);
  screen.setColour(4, 0);
  screen.printText("n");
  EXPECT_NE(frame().find("\x1b[0m"), std::string::npos);
  EXPECT_EQ(terminal.cells, asShown(screen.cells()));

  capabilities = xtermCapabilities(8);
  // A fresh shadow makes the next frame clear and draw everything anew with the 8-colour set, so
  // nothing sent earlier counts.
  shadow = TerminalShadow();
  screen.setColour(9, 0);
  screen.printText("light blue");
  const std::string out = frame();
  // Colour 9 is 8 + 1: the 8 goes out as bold, and 1 maps to ANSI 4, hence 34.
  EXPECT_NE(out.find("\x1b[1m\x1b[34m"), std::string::npos);
  EXPECT_EQ(terminal.cells, asShown(screen.cells()));
}

TEST_F(RendererTest, NoRelianceOnThePendingWrap) {
  frame();
  screen.locate(4, 79);
  screen.writeCharacters("abc");  // c wraps to row 5 column 1
  const std::string out = frame();
  // Once b fills column 80 the shadow forgets its row, so the move to row 5 is sent even though a
  // terminal that wraps might already be there.
  EXPECT_EQ(out, "\x1b[4;79Hab\x1b[5;1Hc");
}

TEST_F(RendererTest, CursorShapesAndVisibility) {
  frame();
  screen.locate(7, 32);
  EXPECT_EQ(frame(CursorShape::Underline), "\x1b[7;32H\x1b[3 q\x1b[?25h");
  EXPECT_EQ(frame(CursorShape::HalfBlock), "\x1b[1 q");
  screen.printText("x");  // drawing hides the cursor first, shows it after
  // No move on either side of the x: the cursor already stood on its cell, and afterwards it
  // stands where the model's does.
  EXPECT_EQ(frame(CursorShape::HalfBlock), "\x1b[?25lx\x1b[?25h");
  EXPECT_EQ(frame(CursorShape::Hidden), "\x1b[?25l");

  capabilities.setCursorStyle.clear();  // no Ss: the shape stays as it is
  // Set back as if no shape had been sent, to match capabilities that cannot send one.
  shadow.cursorStyle = -1;
  EXPECT_EQ(frame(CursorShape::HalfBlock), "\x1b[?25h");
}

TEST_F(RendererTest, SignalEndBytesLeaveTheShellBelowAndTheShapeAlone) {
  // Before any frame nothing is known: no shape, as none was set.
  EXPECT_EQ(emergencyEndBytes(capabilities, shadow, screen), "\x1b[0m\x1b[?25h\x1b[?1l\x1b>\r\n");
  screen.locate(3, 1);
  screen.printText("last row in use");
  frame(CursorShape::Hidden);
  EXPECT_EQ(emergencyEndBytes(capabilities, shadow, screen),
            "\x1b[0m\x1b[4;1H\x1b[?25h\x1b[?1l\x1b>");
  frame(CursorShape::Underline);  // the program changes the shape: style 0 puts it back
  const std::string bytes = emergencyEndBytes(capabilities, shadow, screen);
  EXPECT_NE(bytes.find("\x1b[4;1H"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\x1b[0 q"), std::string::npos) << bytes;
  // The end is rendered on a copy; had the real shadow been used, the style would read -1 here and
  // a later frame would start from a state the terminal is not in.
  EXPECT_EQ(shadow.cursorStyle, 3) << "the shadow itself is left as it is";
}

TEST_F(RendererTest, CursorPastTheEndShowsInColumn80) {
  frame();
  screen.locate(2, 80);
  screen.printText("z");
  // The second move is needed because drawing in column 80 leaves the position unknown; its column
  // is the model's, held to 80.
  EXPECT_EQ(frame(CursorShape::Underline), "\x1b[2;80Hz\x1b[2;80H\x1b[3 q\x1b[?25h");
}

TEST_F(RendererTest, BeepsSoundOncePerFrame) {
  frame();
  screen.beep();
  screen.beep();
  // The frame compares beep counts, so two beeps since the last frame are one difference and one
  // bell.
  EXPECT_EQ(frame(), "\a");
  EXPECT_EQ(frame(), "");
}

TEST_F(RendererTest, FinalScreenExactAfterABurst) {
  // A fixed seed, so each run makes the same steps and a failure can be repeated.
  std::mt19937 random(7);
  std::size_t bytes = 0;
  for (int step = 0; step < 20000; ++step) {
    switch (random() % 6) {
      case 0:
        screen.locate(1 + static_cast<int>(random() % 24), 1 + static_cast<int>(random() % 80));
        break;
      case 1:
        screen.setColour(static_cast<int>(random() % 32), static_cast<int>(random() % 16));
        break;
      case 2: screen.printNumber(static_cast<float>(random() % 100000)); break;
      case 3:
        screen.printText(std::string(1 + random() % 30, static_cast<char>(random() % 256)));
        break;
      case 4: screen.printLine("line"); break;
      case 5: screen.writeCharacter(static_cast<unsigned char>(random() % 256)); break;
    }
    // Steps 0, 500 and so on to 19500 make 40 frames; the one after the loop is the 41st counted
    // in the limit below.
    if (step % 500 == 0) bytes += frame().size();
  }
  // A visible cursor, because a hidden one is left wherever the last cell was drawn and the
  // position checks would mean nothing.
  bytes += frame(CursorShape::Underline).size();
  EXPECT_EQ(terminal.cells, asShown(screen.cells()));
  EXPECT_EQ(terminal.row, screen.cursorRow());
  EXPECT_EQ(terminal.column, std::min(screen.cursorColumn(), 80));
  EXPECT_LT(bytes, 41u * 2000 * 6);  // far less than a full redraw per frame
}

TEST_F(RendererTest, EndLeavesTheCursorBelowTheLastRowInUse) {
  struct Case {
    const char* name;
    std::vector<int> rowsWithText;
    int terminalRows;
    std::string cursorMove;  // the last move before the end's own bytes
  } cases[] = {
      {"text high up, cursor far below it", {3, 9}, 25, "\x1b[10;1H"},
      {"a blank screen", {}, 25, "\x1b[1;1H"},
      {"row 25 in use: a line end below it", {2, 25}, 25, "\x1b[25;1H\r\n"},
      {"row 24 of a 24-row terminal", {24}, 24, "\x1b[24;1H\r\n"},
      {"row 23 of a 24-row terminal", {23}, 24, "\x1b[24;1H"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen model;
    for (int row : c.rowsWithText) {
      // Column 70, so that finding the last row in use depends on looking along the whole row.
      model.locate(row, 70);
      model.printText("text");
    }
    model.locate(20, 5);  // the model's cursor plays no part
    TerminalShadow fresh;
    fresh.rows = c.terminalRows;
    std::string out;
    // The underline changes the shape, which is why the end is expected to send style 0 straight
    // after its move.
    renderFrame(capabilities, fresh, model, CursorShape::Underline, out);
    // Only what follows is searched, so a move made by the frame itself cannot pass for the end's.
    const std::size_t frameEnd = out.size();
    renderEnd(capabilities, fresh, model, out);
    const std::string end = out.substr(frameEnd);
    EXPECT_NE(end.find(c.cursorMove + "\x1b[0 q\x1b[?25h"), std::string::npos) << end;
  }
}

TEST_F(RendererTest, TheEndPutsBackTheTerminalsOwnShapeOnlyWhereItWasChanged) {
  struct Case {
    const char* name;
    std::vector<CursorShape> frames;
    const char* shapeAtTheEnd;  // "" for none
  } cases[] = {
      {"no frame at all", {}, ""},
      {"the cursor only ever hidden", {CursorShape::Hidden, CursorShape::Hidden}, ""},
      {"a reply typed", {CursorShape::Underline, CursorShape::Hidden}, "\x1b[0 q"},
      {"insert mode", {CursorShape::HalfBlock}, "\x1b[0 q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalShadow fresh;
    std::string out;
    for (CursorShape shape : c.frames) renderFrame(capabilities, fresh, screen, shape, out);
    std::string end;
    renderEnd(capabilities, fresh, screen, end);
    // The screen is blank, so a blank followed by q can only come from a shape sequence. With no
    // frames before it, the end draws the first one itself with the cursor hidden, and still sets
    // no shape.
    const std::size_t shape = end.find(" q");
    if (*c.shapeAtTheEnd == '\0') {
      EXPECT_EQ(shape, std::string::npos) << end;
    } else {
      EXPECT_NE(end.find(c.shapeAtTheEnd), std::string::npos) << end;
      EXPECT_EQ(end.find("\x1b[2 q"), std::string::npos) << "never a fixed shape: " << end;
    }
    // A second end has nothing left to put back.
    std::string again;
    renderEnd(capabilities, fresh, screen, again);
    EXPECT_EQ(again.find(" q"), std::string::npos) << again;
  }
}

TEST_F(RendererTest, ATerminalOf24RowsGetsRows1To24) {
  screen.locate(24, 1);
  screen.printText("row 24");
  screen.locate(25, 1);
  screen.printText("row 25");
  // Has to be set before the first frame, which otherwise draws 25 rows.
  shadow.rows = 24;
  const std::string out = frame(CursorShape::Underline);
  EXPECT_NE(out.find("row 24"), std::string::npos);
  EXPECT_EQ(out.find("row 25"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[25;"), std::string::npos);  // nothing sent to row 25
  EXPECT_EQ(terminal.row, 24);                         // the cursor of row 25 stands on row 24
}

TEST(Padding, RealDescriptionsSendNone) {
  for (const char* type :
       {"xterm-256color", "screen", "tmux-256color", "linux", "vt100", "vt220", "ansi"}) {
    SCOPED_TRACE(type);
    auto capabilities = TerminalCapabilities::load(type, -1, true);
    ASSERT_TRUE(capabilities.has_value());
    Screen screen;
    // Colour 30 is 16 + 14, blinking and bright, and the later change to 7 forces a reset, so
    // these attribute strings all pass through the output searched below.
    screen.setColour(30, 3);
    screen.clearScreen();
    screen.printLine("colours and blink");
    screen.beep();
    TerminalShadow shadow;
    std::string out;
    renderFrame(*capabilities, shadow, screen, CursorShape::Underline, out);
    screen.setColour(7, 0);
    screen.printLine("again");
    renderFrame(*capabilities, shadow, screen, CursorShape::HalfBlock, out);
    renderEnd(*capabilities, shadow, screen, out);
    out += emergencyEndBytes(*capabilities);
    // Terminfo writes padding delays as $<...>; sent as they stand, they would appear on the
    // terminal as text.
    EXPECT_EQ(out.find("$<"), std::string::npos);
  }
}

TEST(PlainLastRows, ARowWiderThanTheWindowIsWrappedWhole) {
  const std::string processed = "Directory Processed " + std::string(60, '.');  // 80 columns
  const std::string report = "File not found in module CATFORM   at address 1D58:E1";
  struct Case {
    const char* name;
    std::vector<std::string> rows;  // printed from row 1, a line end after each
    int columns;
    std::vector<std::string> lines;
  } cases[] = {
      {"a full row in 80 columns", {processed}, 80, {processed}},
      {"a full row in 60 columns",
       {processed},
       60,
       {processed.substr(0, 60), processed.substr(60)}},
      {"a row that fits exactly", {report}, static_cast<int>(report.size()), {report}},
      {"a report in 40 columns", {"", report}, 40, {report.substr(0, 40), report.substr(40)}},
      {"a piece that ends in blanks loses them",
       {"Name" + std::string(56, ' ') + "rest"},
       60,
       {"Name", "rest"}},
      {"three rows, the last two of them wide",
       {"first", processed, report},
       50,
       {"first", processed.substr(0, 50), processed.substr(50), report.substr(0, 50),
        report.substr(50)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    // Each line end leaves the cursor at the start of an unused row, so the rows counted back from
    // are those above it.
    for (const std::string& row : c.rows) screen.printLine(Text(row));
    // The 3 limits rows of the screen, not lines returned: the last case turns three rows into
    // five lines.
    EXPECT_EQ(plainLastRows(screen, 3, c.columns, true), c.lines);
  }
}

TEST(PlainLastRows, GlyphsCountOneColumnEach) {
  Screen screen;
  screen.printLine(Text(std::string(70, static_cast<char>(205))));  // a double line
  const std::vector<std::string> utf8 = plainLastRows(screen, 3, 60, true);
  // Fatal, since both elements are indexed next.
  ASSERT_EQ(utf8.size(), 2u);
  EXPECT_EQ(utf8[0].size(), 60u * 3) << "60 glyphs of three bytes";
  EXPECT_EQ(utf8[1].size(), 10u * 3);
  // Width is counted in cells, not bytes: 70 glyphs split as 60 and 10 whether each takes three
  // bytes or one.
  EXPECT_EQ(plainLastRows(screen, 3, 60, false),
            (std::vector<std::string>{std::string(60, '-'), std::string(10, '-')}));
}

}  // namespace
}  // namespace bbs
