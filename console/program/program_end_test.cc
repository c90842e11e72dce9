/*
 * Drives both forms of runProgram with bodies that return, call endProgram, break off, fail or
 * throw, and checks the exit code, the words shown, the key waits and what reached the disk. The
 * dialogue form reports on a fake console and gives 0; the command-line form writes one line to a
 * stream and gives 1 after a failure or break. Bodies leave their channels open on purpose, since
 * closing them is runProgram's work.
 */
#include "console/program/program_end.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/full_match.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/test_console.h"

namespace bbs {
namespace {

using ::bbs::testing::FullyMatches;

// GoogleTest builds a new fixture for each test, so the console, disk and channels are shared only
// by the cases inside one test.
class ProgramEndTest : public ::testing::Test {
 protected:
  // The module name is padded to eight characters; its trailing blank and the one before "at"
  // explain the two blanks in the expected reports.
  int run(const std::function<void()>& body, const char* module = "CATFORM ") {
    return runProgram(DialogueEnds{module}, console, channels, body);
  }

  testing::FakeConsole console;
  MemoryFileSystem files;
  // Declared after files because members are initialised in that order and the table is built on
  // the disk.
  ChannelTable channels{files};
};

TEST_F(ProgramEndTest, RegularEndClosesQuietly) {
  struct Case {
    const char* name;
    std::function<void()> ending;
  } cases[] = {
      {"endProgram", [] { endProgram(); }},
      {"body returns", [] {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With someone at the keyboard, a regular end mistaken for an abnormal one would show up as a
    // key wait.
    console.setInteractive(true);
    const int exitCode = run([&] {
      // The second case opens channel 2 again, which relies on the first end having closed it.
      channels.openForOutput(2, "new.dir");
      channels.writeLine(2, "entry");
      console.writeCharacters("done");
      c.ending();
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(files.contents("NEW.DIR"), "entry\r\n");
    EXPECT_EQ(files.openFiles(), 0);
    EXPECT_EQ(console.keyWaits(), 0);
    EXPECT_GE(console.flushes(), 1);
  }
  // Both cases print to the same console, hence the word twice and nothing else.
  EXPECT_EQ(console.transcript(), "donedone");
}

TEST_F(ProgramEndTest, FailureReportWithoutKeyWait) {
  const int exitCode = run([&] {
    channels.openForOutput(2, "temp.$$$");
    channels.writeLine(2, "kept");
    console.writeCharacters("Name? list");
    // Raises the failure, so the line after it does not run. The report begins with a line end
    // because the cursor still stands behind "list".
    channels.openForInput(1, "missing.bbs");
    console.writeCharacters("never");
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_THAT(console.transcript(), FullyMatches("Name\\? list\n"
                                                 "File not found in module CATFORM  at address "
                                                 "[0-9A-F]{4}:[0-9A-F]{4}\n"));
  EXPECT_EQ(console.keyWaits(), 0);
  EXPECT_EQ(files.contents("TEMP.$$$"), "kept\r\n");
  EXPECT_EQ(files.openFiles(), 0);
  EXPECT_GE(console.flushes(), 1);
}

TEST_F(ProgramEndTest, FailureReportWithKeyWait) {
  console.setInteractive(true);
  EXPECT_EQ(run([] { raiseFailure(FailureCode::DiskFull); }, "NAMEFIT "), 0);
  // The blank line comes from two line ends in a row: writeReport ends its line, then
  // finishAbnormalEnd makes another before asking for the key.
  EXPECT_THAT(console.transcript(), FullyMatches("\nDisk full in module NAMEFIT  at address "
                                                 "[0-9A-F]{4}:[0-9A-F]{4}\n"
                                                 "\nHit any key to return to system<key>\n"));
  EXPECT_EQ(console.keyWaits(), 1);
}

// Failures that start in different ways end in the same report: runBody turns std::bad_alloc into
// OutOfStringSpace, a code without a message gets a general one, and textConcat refuses 32767 + 1
// = 32768 characters.
TEST_F(ProgramEndTest, MessagesOfTheReport) {
  struct Case {
    const char* name;
    std::function<void()> body;
    const char* message;
  } cases[] = {
      {"text memory exhausted", [] { throw std::bad_alloc(); }, "Out of string space"},
      {"code without a message", [] { raiseFailure(static_cast<FailureCode>(99)); },
       "Unprintable error"},
      {"text too long", [] { textConcat(Text(32767, 'a'), "b"); }, "Illegal function call"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A console for each case, so that each transcript holds a single report.
    testing::FakeConsole fresh;
    EXPECT_EQ(runProgram(DialogueEnds{"CATFORM "}, fresh, channels, c.body), 0);
    EXPECT_THAT(fresh.transcript(), FullyMatches(std::string("\n") + c.message +
                                                 " in module CATFORM  at address "
                                                 "[0-9A-F]{4}:[0-9A-F]{4}\n"));
  }
}

TEST_F(ProgramEndTest, BreakAtTheCursor) {
  console.setInteractive(true);
  const int exitCode = run([&] {
    channels.openForOutput(2, "temp.$$$");
    channels.writeText(2, "part");
    console.writeCharacters("Name? ab");
    endOnBreak();
  });
  EXPECT_EQ(exitCode, 0);
  // "*Break*" follows the typed "ab" directly, with no line end before it, unlike a failure
  // report.
  EXPECT_EQ(console.transcript(), "Name? ab*Break*\nHit any key to return to system<key>\n");
  EXPECT_EQ(files.contents("TEMP.$$$"), "part");
  EXPECT_EQ(files.openFiles(), 0);
}

TEST_F(ProgramEndTest, BreakWithoutKeyWait) {
  EXPECT_EQ(run([] { endOnBreak(); }), 0);
  // Without a keyboard finishAbnormalEnd returns before its line end, so nothing follows the word.
  EXPECT_EQ(console.transcript(), "*Break*");
  EXPECT_EQ(console.keyWaits(), 0);
}

TEST_F(ProgramEndTest, FailureWhileClosingAtTheRegularEndIsReported) {
  // The body itself ends regularly; the failure comes from closeAllChannels inside runBody and is
  // reported like any other. Whatever is still open is closed afterwards, so TWO.TXT keeps its
  // text.
  files.refuseClosing("ONE.TXT", FailureCode::PermissionDenied);
  run([&] {
    channels.openForOutput(1, "one.txt");
    channels.openForOutput(2, "two.txt");
    channels.writeText(2, "two");
    endProgram();
  });
  EXPECT_THAT(console.transcript(),
              FullyMatches("\nPermission denied in module CATFORM  at address .*\n"));
  EXPECT_EQ(files.openFiles(), 0);
  EXPECT_EQ(files.contents("TWO.TXT"), "two");
}

TEST_F(ProgramEndTest, FailureWhileClosingAfterAReportIsIgnored) {
  // No room for "lost", yet the report names the missing file: the write-out fails only at
  // closing, where closeAllIgnoringFailures drops the failure and goes on until all channels are
  // free.
  files.limitDiskSpace(0);
  run([&] {
    channels.openForOutput(1, "one.txt");
    channels.writeText(1, "lost");
    channels.openForOutput(2, "two.txt");
    channels.openForInput(3, "missing.txt");
  });
  EXPECT_THAT(console.transcript(),
              FullyMatches("\nFile not found in module CATFORM  at address [^\n]*\n"));
  EXPECT_EQ(files.openFiles(), 0);
}

TEST_F(ProgramEndTest, OtherExceptionsPassThrough) {
  // runBody catches Failure, EndRequest and std::bad_alloc; any other exception leaves runProgram
  // without a report.
  EXPECT_THROW(run([] { throw std::runtime_error("unforeseen"); }), std::runtime_error);
}

TEST_F(ProgramEndTest, FromTheCommandLineEndsSayWhyOnTheErrorStreamWithTheirStatus) {
  struct Case {
    const char* name;
    std::function<void(ChannelTable&)> ending;
    int exitCode;
    // The whole text of the stream, "<wiped>" from beforeMessage included. It is empty for the
    // regular end, which returns before that call. A system path appears as it was given, a name
    // by the rules in upper case.
    std::string errors;
  } cases[] = {
      {"regular end", [](ChannelTable&) { endProgram(); }, 0, ""},
      {"a listing that is not there",
       [](ChannelTable& channels) { channels.openForInput(1, FileName::systemPath("none.bbs")); },
       1, "<wiped>catform: File not found: none.bbs\n"},
      {"a name by the rules, shown as the file is spelt",
       [](ChannelTable& channels) { channels.openForInput(1, "missing.bbs"); }, 1,
       "<wiped>catform: File not found: MISSING.BBS\n"},
      {"a failure that concerns no file",
       [](ChannelTable&) { raiseFailure(FailureCode::IllegalFunctionCall); }, 1,
       "<wiped>catform: Illegal function call\n"},
      {"a break", [](ChannelTable&) { endOnBreak(); }, 1, "<wiped>catform: *Break*\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk;
    ChannelTable table(disk);
    console.setInteractive(true);
    // A temporary file rather than a memory stream, which Windows lacks.
    std::FILE* errors = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    // The progress line goes before the message, never between its pieces.
    const CommandLineEnds ends{"catform", errors, [&] { std::fputs("<wiped>", errors); }};
    const auto body = [&] {
      table.openForOutput(2, "temp.$$$");
      table.writeLine(2, "kept");
      c.ending(table);
    };
    // The ends carry no placeOf, so nothing follows the file's name in the message.
    const int exitCode = runProgram(ends, table, body);
    // A stream that was written must be repositioned before it is read.
    std::rewind(errors);
    std::string written;
    // An int, because EOF has to stay distinct from every character.
    for (int ch = std::fgetc(errors); ch != EOF; ch = std::fgetc(errors)) {
      written += static_cast<char>(ch);
    }
    std::fclose(errors);
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(written, c.errors);
    // What was written reaches the disk; no report on the console, no key
    // wait, whoever is at the terminal.
    EXPECT_EQ(disk.contents("TEMP.$$$"), "kept\r\n");
    EXPECT_EQ(disk.openFiles(), 0);
    EXPECT_EQ(console.transcript(), "");
    EXPECT_EQ(console.keyWaits(), 0);
  }
}

}  // namespace
}  // namespace bbs
