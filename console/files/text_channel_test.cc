/*
 * Drives a ChannelTable over an in-memory disk and compares the lines read, the bytes left in
 * files, the failure codes and, where block sizes matter, the disk's log of calls. The fixture
 * pairs one disk with one table, and its two helpers run a whole open, use and close cycle so that
 * table-driven cases can share channel numbers and file names. Tests that need fresh state for
 * each case build their own disk and table. Near the end a disk wrapper delays writes until a
 * flush, to show failures that surface at a close, and the last tests cover failure ends and
 * second passes.
 */
#include "console/files/text_channel.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/failure_of.h"
#include "tests/support/full_match.h"

#include "tests/support/memory_file_system.h"

namespace bbs {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using testing::failureOf;
using testing::kNoFailure;

// GoogleTest makes a new fixture object for each test, so disk limits, refusals and the log do not
// carry over from one test to the next. Within a test they do carry over, which is why the helpers
// close their channel before they return.
class ChannelTest : public ::testing::Test {
 protected:
  /// Every line of a file holding the bytes, read while atEnd is false;
  /// with intoHeldText, each read into one Text that still holds the line
  /// before (and, at first, a longer text); with scan, on a channel opened
  /// for a scan; with inPlace, by readLineInPlace with that Text spare.
  std::vector<Text> linesOf(const Text& bytes, bool intoHeldText = false, bool scan = false,
                            bool inPlace = false) {
    // Stored in upper case and opened in lower case below, so each run depends on the file-name
    // rules finding the file as well as on the reading.
    files.addFile("IN.TXT", bytes);
    if (scan) {
      channels.openForScan(1, "in.txt");
    } else {
      channels.openForInput(1, "in.txt");
    }
    std::vector<Text> lines;
    // Longer than most of the lines read into it: a read that overwrote the front without
    // shortening the text would leave question marks behind and fail the comparison.
    Text held(600, '?');
    while (!channels.atEnd(1)) {
      if (inPlace) {
        // The view is good until the next operation on the channel, and atEnd in the loop
        // condition is one, so the line is copied into the vector at once.
        lines.emplace_back(channels.readLineInPlace(1, held));
      } else if (intoHeldText) {
        channels.readLine(1, held);
        lines.push_back(held);
      } else {
        lines.push_back(channels.readLine(1));
      }
    }
    // Two failing reads in a row: the second must give the same code and not "Bad file name or
    // number", so running past the end has to leave the channel open.
    EXPECT_EQ(failureOf([&] { channels.readLine(1); }), FailureCode::InputPastEndOfFile);
    EXPECT_EQ(failureOf([&] { channels.readLineInPlace(1, held); }),
              FailureCode::InputPastEndOfFile);
    // Frees channel 1 for the next call; without it the next opening would fail with "File already
    // open".
    channels.closeChannel(1);
    return lines;
  }

  /// The bytes a new output file holds after the writes and its close.
  Text written(const std::function<void(ChannelTable&)>& writes) {
    // Tests call this repeatedly on one disk, so from the second call on the output replaces the
    // file that the call before left under the same name.
    channels.openForOutput(2, "out.txt");
    writes(channels);
    // The contents may be looked at after this and not before, since the written bytes take the
    // name at the close.
    channels.closeChannel(2);
    return files.contents("OUT.TXT");
  }

  // Must stay declared before the table: members are destroyed in reverse order, and the table's
  // destructor may still close channels on this disk.
  MemoryFileSystem files;
  ChannelTable channels{files};
};

// Runs one list of inputs through five ways of reading, which must agree on every line whatever
// the block size and whether or not the line is copied.
TEST_F(ChannelTest, ReadLineRules) {
  const Text longLine(300, 'x');
  // With 511 bytes before it, a following CR or LF is byte 512, the last of the first block, and
  // its partner is the first byte of the next block.
  const Text blockOfX(511, 'x');
  // Lines that fill a scan's first block but for its last byte.
  const Text line1022(1022, 'x');
  const Text line1023(1023, 'x');
  Text scanBlockOfX;
  std::vector<Text> scanBlockLines;
  // 63 lines of 1022 bytes plus CR LF make 63 * 1024 = 64512 bytes; the 1023 bytes added after the
  // loop bring that to 65535, one short of kLargeBlockSize.
  for (int i = 0; i < 63; ++i) {
    scanBlockOfX += line1022 + "\r\n";
    scanBlockLines.push_back(line1022);
  }
  scanBlockOfX += line1023;
  // Takes the first list by value, so the shared scanBlockLines stays as it is for the next case
  // that extends it.
  const auto thenLines = [&](std::vector<Text> lines, const std::vector<Text>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  };
  // Inputs holding a NUL pass their length, because a plain literal would end at it. Ctrl-Z is
  // written \032 where a letter such as c or d follows, since a hexadecimal escape would swallow
  // these as further digits. The LF cases turn on what came before: in "a\n\rb" the CR directly
  // after the LF stays in the line, while in "a\n\r\rb" the second CR ends it.
  struct Case {
    const char* name;
    Text bytes;
    std::vector<Text> lines;
  } cases[] = {
      {"empty file", "", {}},
      {"lines ending in CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"last line without line end", "ab\r\ncd", {"ab", "cd"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"lone CR ends a line", "a\rb", {"a", "b"}},
      {"CR at the very end", "a\r", {"a"}},
      {"CR CR gives an empty line", "a\r\rb", {"a", "", "b"}},
      {"lone LF belongs to the line", Text("a\nb\n"), {"a\nb\n"}},
      {"run of LFs belongs to the line", "a\n\n\nb\r\n", {"a\n\n\nb"}},
      {"one CR after an LF run belongs", "a\n\rb\r\n", {"a\n\rb"}},
      {"second CR after an LF run ends", "a\n\r\rb", {"a\n\r", "b"}},
      {"LF CR LF CR all belong", "a\n\r\n\rb\r\n", {"a\n\r\n\rb"}},
      {"LF after CR LF starts the next line", "\r\n\na\r\n", {"", "\na"}},
      {"NUL is dropped", Text("a\0b\r\n", 5), {"ab"}},
      {"NUL only gives an empty line", Text("\0", 1), {""}},
      {"NUL does not break an LF run", Text("a\n\0\rb", 5), {"a\n\rb"}},
      {"Ctrl-Z after the last line end", "ab\r\n\x1a", {"ab"}},
      {"Ctrl-Z in the middle ends all", "ab\032cd\r\nef\r\n", {"ab"}},
      {"Ctrl-Z at a line start", "ab\r\n\032cd", {"ab"}},
      {"Ctrl-Z right after CR", "ab\r\x1a\n", {"ab"}},
      {"Ctrl-Z first", "\032ab", {}},
      {"300-character line", longLine + "\r\n", {longLine}},
      {"CR deep in a run", Text(21, 'a') + "\r" + Text(20, 'b'), {Text(21, 'a'), Text(20, 'b')}},
      {"tabs and bytes above 127 are text",
       "\t\xff\200abcdefgh\x1f\x7f\r\n",
       {"\t\xff\200abcdefgh\x1f\x7f"}},
      {"NUL after a tab in one word", Text("abc\tdef\0gh", 11), {"abc\tdefgh"}},
      {"CR LF split across blocks", blockOfX + "\r\nb", {blockOfX, "b"}},
      {"LF CR split across blocks", blockOfX + "\n\rb", {blockOfX + "\n\rb"}},
      {"CR LF split across scan blocks", scanBlockOfX + "\r\nb",
       thenLines(scanBlockLines, {line1023, "b"})},
      {"LF CR split across scan blocks", scanBlockOfX + "\n\rb",
       thenLines(scanBlockLines, {line1023 + "\n\rb"})},
      {"Ctrl-Z first in a scan block", scanBlockOfX + "\r\032b",
       thenLines(scanBlockLines, {line1023})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The trailing flags are, in order, reading into a held text, opening for a scan and reading
    // in place; the five calls leave out the pairing of held text with a scan.
    EXPECT_THAT(linesOf(c.bytes), ElementsAreArray(c.lines));
    EXPECT_THAT(linesOf(c.bytes, true), ElementsAreArray(c.lines)) << "into a held text";
    EXPECT_THAT(linesOf(c.bytes, false, true), ElementsAreArray(c.lines)) << "in a scan";
    EXPECT_THAT(linesOf(c.bytes, false, false, true), ElementsAreArray(c.lines)) << "in place";
    EXPECT_THAT(linesOf(c.bytes, false, true, true), ElementsAreArray(c.lines))
        << "in place in a scan";
  }
}

// The spare text serves as the witness: it still holds its marker when the line was viewed in the
// block, and has been replaced when the line had to be gathered.
TEST_F(ChannelTest, ReadLineInPlaceCopiesOnlyWhatTheBlockDoesNotHoldWhole) {
  // Each case: the bytes, and for each line whether it comes from the block
  // (the spare text left as it was) or gathered into the spare text.
  const Text blockOfX(510, 'x');
  // In the case with CR last in the block, 510 + 1 bytes precede the CR, which is then byte 512.
  // Whether an LF follows cannot be seen without reading the next block, so that line is gathered,
  // and "z", whole in the second block, is again read in place.
  struct Case {
    const char* name;
    bool lineFeedEndsLine;
    Text bytes;
    std::vector<std::pair<Text, bool>> lines;  // the line, read in place
  } cases[] = {
      {"CR LF lines", false, "ab\r\ncd\r\n", {{"ab", true}, {"cd", true}}},
      {"a lone CR", false, "ab\rcd\r\n", {{"ab", true}, {"cd", true}}},
      {"a NUL is dropped", false, Text("a\0b\r\n", 5), {{"ab", false}}},
      {"an LF that is part of the line", false, "a\nb\r\n", {{"a\nb", false}}},
      {"an LF that ends the line", true, "a\nb\n", {{"a", true}, {"b", true}}},
      {"CR last in the block",
       false,
       blockOfX + "y\r\nz\r\n",
       {{blockOfX + "y", false}, {"z", true}}},
      {"the last line without a line end", false, "ab\r\ncd", {{"ab", true}, {"cd", false}}},
      {"Ctrl-Z ends the data", false, "ab\032cd", {{"ab", true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A table for each case, because readLineFeedAsLineEnd cannot be switched off again and would
    // change the reading in the cases after it.
    MemoryFileSystem disk;
    ChannelTable table(disk);
    if (c.lineFeedEndsLine) table.readLineFeedAsLineEnd();
    disk.addFile("IN.TXT", c.bytes);
    table.openForInput(1, "in.txt");
    for (const auto& [expected, inPlace] : c.lines) {
      // Set anew for each line; a line gathered earlier would otherwise have overwritten the
      // marker and make the next one look gathered too.
      Text spare = "unused";
      ASSERT_FALSE(table.atEnd(1));
      EXPECT_EQ(table.readLineInPlace(1, spare), expected);
      // Comparing with the marker works because no expected line is itself "unused".
      EXPECT_EQ(spare == "unused", inPlace) << expected;
    }
    // In the Ctrl-Z case the bytes "cd" are still unread here, and the channel must report its end
    // all the same.
    EXPECT_TRUE(table.atEnd(1));
  }
  // A line longer than the longest text fails even where a large block
  // holds it whole.
  files.addFile("LONG.TXT", Text(32767, 'y') + "\r\n" + Text(32766, 'z') + "\r\n");
  // The 32767-byte line and its line end lie within the first 65536 bytes, so the failure comes
  // from the line's length and not from a line split between blocks.
  channels.openForScan(3, "long.txt");
  Text spare;
  EXPECT_EQ(failureOf([&] { channels.readLineInPlace(3, spare); }),
            FailureCode::IllegalFunctionCall);
}

// Writes the same content once in pieces and once as a single line, and compares the files, so
// writeLine itself is the reference and no expected bytes are spelled out.
TEST_F(ChannelTest, WriteLinePiecesWritesWhatWriteLineOfTheirConcatenationWrites) {
  const Text pieceOf300(300, 'p');
  // In the case that runs past the block, 400 bytes go first, so the 512-byte boundary falls 112
  // bytes into the first piece of 300.
  struct Case {
    const char* name;
    Text before;  // written first with writeText
    std::vector<Text> pieces;
  } cases[] = {
      {"no piece", "", {}},
      {"one piece", "", {"abc"}},
      {"four pieces, the last empty", "", {"ab ", "ab ", "'System' ", ""}},
      {"pieces past the block", Text(400, 'b'), {pieceOf300, "x", pieceOf300}},
      {"after a text without line end, in zone", "12345", {"\r", "tail"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Text whole;
    for (const Text& piece : c.pieces) whole += piece;
    const Text byPieces = written([&](ChannelTable& table) {
      table.writeText(2, c.before);
      // An initializer list has to be written out with its length fixed at compile time, so each
      // number of pieces needs a call of its own. The default branch passes exactly four; a case
      // with five pieces would need a new branch.
      switch (c.pieces.size()) {
        case 0: table.writeLinePieces(2, {}); break;
        case 1: table.writeLinePieces(2, {c.pieces[0]}); break;
        case 2: table.writeLinePieces(2, {c.pieces[0], c.pieces[1]}); break;
        case 3: table.writeLinePieces(2, {c.pieces[0], c.pieces[1], c.pieces[2]}); break;
        default: table.writeLinePieces(2, {c.pieces[0], c.pieces[1], c.pieces[2], c.pieces[3]});
      }
      // Makes the column visible in the bytes: after a line end "z" stands in the first column and
      // 13 blanks follow, so a column left wrong by the pieces would change the number of blanks.
      table.writeZoned(2, "z");
    });
    const Text byLine = written([&](ChannelTable& table) {
      table.writeText(2, c.before);
      table.writeLine(2, whole);
      table.writeZoned(2, "z");
    });
    EXPECT_EQ(byPieces, byLine);
  }
}

// Checks both sides of the limit: 32766 bytes are read as a line and 32767 fail. The long line is
// far larger than a 512-byte block, so the length has to be kept across many blocks.
TEST_F(ChannelTest, LongestLine) {
  const Text longest(32766, 'y');
  EXPECT_THAT(linesOf(longest + "\r\nz"), ElementsAre(longest, "z"));

  files.addFile("LONG.TXT", Text(32767, 'y') + "\r\n");
  channels.openForInput(3, "long.txt");
  EXPECT_EQ(failureOf([&] { channels.readLine(3); }), FailureCode::IllegalFunctionCall);
}

// Asks twice in a row before the first line and after the last one, so that a call which consumed
// a byte or changed its answer would show.
TEST_F(ChannelTest, AtEndLooksWithoutTaking) {
  files.addFile("IN.TXT", "first\r\nsecond");
  channels.openForInput(1, "IN.TXT");
  EXPECT_FALSE(channels.atEnd(1));
  EXPECT_FALSE(channels.atEnd(1));
  EXPECT_EQ(channels.readLine(1), "first");
  EXPECT_FALSE(channels.atEnd(1));
  EXPECT_EQ(channels.readLine(1), "second");
  EXPECT_TRUE(channels.atEnd(1));
  EXPECT_TRUE(channels.atEnd(1));
}

TEST_F(ChannelTest, InputIsReadInBlocksOf512) {
  files.addFile("IN.TXT", Text(1100, 'a'));
  channels.openForInput(1, "in.txt");
  // The file has no line end, so this single read has to go on until the disk gives 0 bytes: 512 +
  // 512 + 76 = 1100, then the empty read that the log shows last.
  EXPECT_EQ(channels.readLine(1).size(), 1100u);
  EXPECT_THAT(files.log(),
              ElementsAre("open /WORK/IN.TXT", "read /WORK/IN.TXT 512", "read /WORK/IN.TXT 512",
                          "read /WORK/IN.TXT 76", "read /WORK/IN.TXT 0"));
}

TEST_F(ChannelTest, ScanReadsLargeBlocks) {
  // The text before the run of CRs is 5 + 2 + 6 = 13 bytes, so the file is one large block plus 13
  // bytes, which are the two sizes in the log. The first CR ends "second" and each later one gives
  // an empty line.
  const Text bytes = "first\r\nsecond" + Text(ChannelTable::kLargeBlockSize, '\r');
  files.addFile("IN.TXT", bytes);
  channels.openForScan(1, "in.txt");
  EXPECT_EQ(channels.readLine(1), "first");
  EXPECT_EQ(channels.readLine(1), "second");
  while (!channels.atEnd(1)) EXPECT_EQ(channels.readLine(1), "");
  EXPECT_THAT(files.log(), ElementsAre("open /WORK/IN.TXT", "read /WORK/IN.TXT 65536",
                                       "read /WORK/IN.TXT 13", "read /WORK/IN.TXT 0"));
}

TEST_F(ChannelTest, WritingAndZones) {
  // The blanks expected are 14 less the column's place in its zone, counted from the last CR. In
  // "abc\nde" the LF neither counts nor restarts, so five characters leave 9 blanks; after
  // "abcdefghij\rxyz" three characters count and 11 blanks follow.
  struct Case {
    const char* name;
    std::function<void(ChannelTable&)> writes;
    Text bytes;
  } cases[] = {
      {"writeLine adds CR LF", [](ChannelTable& c) { c.writeLine(2, "ab"); }, "ab\r\n"},
      {"empty writeLine", [](ChannelTable& c) { c.writeLine(2, ""); }, "\r\n"},
      {"writeText adds nothing", [](ChannelTable& c) { c.writeText(2, "ab"); }, "ab"},
      {"zone after 14 characters is a whole zone",
       [](ChannelTable& c) { c.writeZoned(2, "abcdefghijklmn"); },
       "abcdefghijklmn" + Text(14, ' ')},
      {"zone after 12 characters, then a line",
       [](ChannelTable& c) {
         // Twelve characters need two blanks to reach column 14, where the "x" of the next write
         // then stands.
         c.writeZoned(2, "abcdefghijkl");
         c.writeLine(2, "x");
       },
       "abcdefghijkl  x\r\n"},
      {"zone from column 19 to 28",
       [](ChannelTable& c) {
         // The column carries over from one write to the next: 7 + 12 = 19, and the zone after
         // that starts at 28, which gives 9 blanks.
         c.writeText(2, "1234567");
         c.writeZoned(2, "abcdefghijkl");
       },
       "1234567abcdefghijkl" + Text(9, ' ')},
      {"empty text writes only the blanks", [](ChannelTable& c) { c.writeZoned(2, ""); },
       Text(14, ' ')},
      {"CR inside the text restarts the count",
       [](ChannelTable& c) { c.writeZoned(2, "abcdefghij\rxyz"); },
       "abcdefghij\rxyz" + Text(11, ' ')},
      {"line end restarts the count",
       [](ChannelTable& c) {
         c.writeLine(2, "abc");
         c.writeZoned(2, "de");
       },
       "abc\r\nde" + Text(12, ' ')},
      {"line end after a long text restarts the count",
       [](ChannelTable& c) {
         // The line end written by writeLine sets the column back after 301 characters and an LF,
         // so "d" counts as the first character and 13 blanks follow.
         c.writeText(2, Text(300, 'a'));
         c.writeLine(2, "b\nc");
         c.writeZoned(2, "d");
       },
       Text(300, 'a') + "b\nc\r\nd" + Text(13, ' ')},
      {"LF alone does not restart the count", [](ChannelTable& c) { c.writeZoned(2, "abc\nde"); },
       "abc\nde" + Text(9, ' ')},
      {"control bytes do not count", [](ChannelTable& c) { c.writeZoned(2, "\t\033ab"); },
       "\t\033ab" + Text(12, ' ')},
      {"bytes above 127 count", [](ChannelTable& c) { c.writeZoned(2, "\xe9\202abcdefghij"); },
       "\xe9\202abcdefghij" + Text(2, ' ')},
      {"column wraps at 256",
       [](ChannelTable& c) {
         // 256 wraps to column 0 and so gets a whole zone of 14 blanks; a column that went on
         // counting would be 4 past a zone start (252) and get 10.
         c.writeText(2, Text(256, 'a'));
         c.writeZoned(2, "");
       },
       Text(256, 'a') + Text(14, ' ')},
      {"column wraps to 4 after 260",
       [](ChannelTable& c) {
         // 260 wraps to 4, which leaves 10 blanks; without the wrap the column would be 8 past 252
         // and 6 blanks would follow.
         c.writeText(2, Text(260, 'a'));
         c.writeZoned(2, "");
       },
       Text(260, 'a') + Text(10, ' ')},
      {"a 1000-character line stays one line",
       [](ChannelTable& c) { c.writeLine(2, Text(1000, 'w')); }, Text(1000, 'w') + "\r\n"},
      {"bytes are written as given", [](ChannelTable& c) { c.writeText(2, Text("\0\xff\x1a", 3)); },
       Text("\0\xff\x1a", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written(c.writes), c.bytes);
  }
}

// Pins when a full buffer leaves the channel: not when it fills, but when a further byte needs
// room.
TEST_F(ChannelTest, OutputGoesOutWhenThe513thByteArrives) {
  channels.openForOutput(2, "out.txt");
  // Fills the block exactly, so the log must still end with the creation.
  channels.writeText(2, Text(512, 'a'));
  EXPECT_EQ(files.log().back(), "create /WORK/OUT.TXT") << "nothing written yet";
  channels.writeText(2, "b");
  EXPECT_EQ(files.log().back(), "write /WORK/OUT.TXT 512");
  EXPECT_EQ(files.contents("OUT.TXT"), "") << "the name is taken at the close";
  channels.closeChannel(2);
  EXPECT_EQ(files.contents("OUT.TXT"), Text(512, 'a') + "b");
  // The cut is logged once, directly before the first block, and the byte left in the buffer goes
  // out as a write of its own at the close.
  EXPECT_THAT(files.log(), ElementsAre("create /WORK/OUT.TXT", "truncate /WORK/OUT.TXT",
                                       "write /WORK/OUT.TXT 512", "write /WORK/OUT.TXT 1",
                                       "close /WORK/OUT.TXT"));
}

TEST_F(ChannelTest, GatheredOutputGoesOutInLargeBlocksAndWorkFilesInBlocksOf512) {
  // Lines of 100 bytes, so that block ends fall inside lines: the file
  // must still be the lines' bytes in order, whole once the channel closes.
  // A work file's channel keeps blocks of 512 bytes, as an output's does:
  // the disk below gathers them into large writes.
  for (const bool workFile : {false, true}) {
    SCOPED_TRACE(workFile ? "work file" : "gathered output");
    const std::size_t block = workFile ? 512 : ChannelTable::kLargeBlockSize;
    const Text line(98, 'x');
    // One line more than fits: 65536 / 100 + 1 = 656 lines for the large block, 512 / 100 + 1 = 6
    // for the small one. The lines but for the last take 65500 or 500 bytes and stay in the
    // buffer; the last one crosses the end.
    const std::size_t lines = block / 100 + 1;
    Text expected;
    for (std::size_t i = 0; i < lines; ++i) expected += line + "\r\n";
    const Text name = workFile ? "WORK.TMP" : "OUT.TXT";
    if (workFile) {
      channels.openWorkFileForOutput(2, name);
    } else {
      channels.openForGatheredOutput(2, name);
    }
    // Taken after the opening, whose own entries would otherwise count as writing.
    const std::size_t logged = files.log().size();
    for (std::size_t i = 0; i + 1 < lines; ++i) channels.writeLine(2, line);
    EXPECT_EQ(files.log().size(), logged) << "nothing written yet";
    channels.writeLine(2, line);  // runs past the block's end
    // The write has the size of the whole block: the buffer is topped up with the first 36 bytes
    // (12 for the work file) of the line before it goes out.
    EXPECT_EQ(files.log().back(), "write /WORK/" + name + " " + std::to_string(block));
    channels.closeChannel(2);
    EXPECT_EQ(files.contents(name), expected);
  }
  const std::size_t block = ChannelTable::kLargeBlockSize;
  const Text line(98, 'x');
  const std::size_t lines = block / 100 + 1;
  Text expected;
  for (std::size_t i = 0; i < lines; ++i) expected += line + "\r\n";
  // A full disk: the file holds what the disk took, and the channel goes.
  files.limitDiskSpace(1000);
  channels.openForGatheredOutput(2, "full.txt");
  for (std::size_t i = 0; i + 1 < lines; ++i) channels.writeLine(2, line);
  // The earlier lines stay in the buffer, so the full disk is noticed with the line that crosses
  // the block, long after 1000 bytes were given to the channel.
  EXPECT_EQ(failureOf([&] { channels.writeLine(2, line); }), FailureCode::DiskFull);
  // The first 1000 bytes are ten whole lines of 100 bytes each.
  EXPECT_EQ(files.contents("FULL.TXT"), expected.substr(0, 1000));
  EXPECT_EQ(files.openFiles(), 0);
}

// Covers regular closes, after which the name holds what the channel wrote and nothing of the
// earlier file, even when nothing was written.
TEST_F(ChannelTest, ReplacementRule) {
  struct Case {
    const char* name;
    std::function<void(ChannelTable&)> writes;
    Text bytes;
  } cases[] = {
      {"opened and closed without writes", [](ChannelTable&) {}, ""},
      {"shorter text replaces all", [](ChannelTable& c) { c.writeLine(2, "new"); }, "new\r\n"},
      {"more than one block", [](ChannelTable& c) { c.writeText(2, Text(700, 'n')); },
       Text(700, 'n')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Put back for each case, since the case before replaced it, and longer than any new content,
    // so that a tail of old bytes left behind would show.
    files.addFile("OUT.TXT", Text(2000, 'o'));
    EXPECT_EQ(written(c.writes), c.bytes);
  }

  files.addFile("OUT.TXT", "old");
  channels.openForOutput(2, "out.txt");
  EXPECT_EQ(files.contents("OUT.TXT"), "old") << "the cut waits for the first write-out";
  // A regular close without a write empties the file; a failure end in the same state keeps the
  // earlier one, as a later test shows.
  channels.closeAllChannels();
  EXPECT_EQ(files.contents("OUT.TXT"), "");
}

// Where two checks could refuse an opening with different codes, the code raised tells which check
// came first.
TEST_F(ChannelTest, OrderOfOpeningChecks) {
  files.addFile("IN.TXT", "x");
  files.addFile("OTHER.TXT", "x");
  // Channels 1 and 2 stay open during all the cases, one for input and one for output, and channel
  // 3 stays free, so the number a case uses picks the rule it meets.
  channels.openForInput(1, "in.txt");
  channels.openForOutput(2, "Change.tmp");
  // For example, "a*b" on channel 256 breaks two rules and must give the bad name, while
  // "KYBD:a*b" on channel 0 must give the bad number, because a device word is not held to the
  // name rules.
  struct Case {
    const char* name;
    bool forOutput;
    int channel;
    // The file to open; `name` above is the label of the case.
    Text name_;
    FailureCode failure;
  } cases[] = {
      {"empty name before the channel number", false, 0, "", FailureCode::BadFileNameOrNumber},
      {"empty name before an open channel", true, 1, "", FailureCode::BadFileNameOrNumber},
      {"bad name before the channel number", false, 256, "a*b", FailureCode::BadFileName},
      {"bad name before an open channel", true, 1, "a;b", FailureCode::BadFileName},
      {"channel number 0", false, 0, "other.txt", FailureCode::BadFileNameOrNumber},
      {"channel number 256", true, 256, "other.txt", FailureCode::BadFileNameOrNumber},
      {"device word skips the name rules", false, 0, "KYBD:a*b", FailureCode::BadFileNameOrNumber},
      {"open channel before the device", false, 1, "scrn:", FailureCode::FileAlreadyOpen},
      {"device unavailable", false, 3, "Lpt1:", FailureCode::DeviceUnavailable},
      {"device before same file", true, 3, "COM1:change.tmp", FailureCode::DeviceUnavailable},
      {"channel open before the same file", true, 2, "change.tmp", FailureCode::FileAlreadyOpen},
      {"output of a file open for input", true, 3, "IN.txt", FailureCode::FileAlreadyOpen},
      {"output of a file open for output", true, 3, "./CHANGE.TMP", FailureCode::FileAlreadyOpen},
      {"input of a file open for output", false, 3, "change.TMP", FailureCode::FileAlreadyOpen},
      {"same file before the opening", true, 3, "change.tmp", FailureCode::FileAlreadyOpen},
      {"missing file", false, 3, "missing.txt", FailureCode::FileNotFound},
      {"missing directory", false, 3, "nodir/other.txt", FailureCode::PathNotFound},
      {"missing directory for output", true, 3, "nodir/new.txt", FailureCode::PathNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failureOf([&] {
                // A refused opening must leave its channel free: several cases use channel 3 in
                // turn, and a channel left taken would answer "File already open" to the next one.
                c.forOutput ? channels.openForOutput(c.channel, c.name_)
                            : channels.openForInput(c.channel, c.name_);
              }),
              c.failure);
  }
  SCOPED_TRACE("input may share a file with other input channels");
  // IN.TXT is still open on channel 1, so this shows that the same-file rule concerns outputs and
  // not two readers.
  EXPECT_EQ(failureOf([&] { channels.openForInput(3, "IN.TXT"); }), kNoFailure);
}

TEST_F(ChannelTest, ChannelAndModeChecks) {
  files.addFile("IN.TXT", "x");
  channels.openForInput(1, "in.txt");
  channels.openForOutput(2, "out.txt");
  // Reading from an output channel gives "Input past end of file" where atEnd gives "Bad file
  // mode". A wrong mode must not close the channel, since later cases use the same two channels
  // again. Closing accepts numbers that reading and writing refuse.
  struct Case {
    const char* name;
    std::function<void()> action;
    FailureCode failure;
  } cases[] = {
      {"write to an input channel", [&] { channels.writeText(1, "a"); }, FailureCode::BadFileMode},
      {"writeLine to an input channel", [&] { channels.writeLine(1, "a"); },
       FailureCode::BadFileMode},
      {"writeZoned to an input channel", [&] { channels.writeZoned(1, "a"); },
       FailureCode::BadFileMode},
      {"atEnd on an output channel", [&] { channels.atEnd(2); }, FailureCode::BadFileMode},
      {"readLine on an output channel", [&] { channels.readLine(2); },
       FailureCode::InputPastEndOfFile},
      {"write to a closed channel", [&] { channels.writeText(3, "a"); },
       FailureCode::BadFileNameOrNumber},
      {"write to channel 0", [&] { channels.writeLine(0, "a"); }, FailureCode::BadFileNameOrNumber},
      {"readLine of channel 256", [&] { channels.readLine(256); },
       FailureCode::BadFileNameOrNumber},
      {"readLine of a closed channel", [&] { channels.readLine(9); },
       FailureCode::BadFileNameOrNumber},
      {"atEnd of a closed channel", [&] { channels.atEnd(9); }, FailureCode::BadFileNameOrNumber},
      {"closing a closed channel", [&] { channels.closeChannel(9); }, kNoFailure},
      {"closing channel 0", [&] { channels.closeChannel(0); }, kNoFailure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failureOf(c.action), c.failure);
  }
}

TEST_F(ChannelTest, ClosedChannelOpensAgainEitherWay) {
  channels.openForOutput(3, "Change.tmp");
  channels.writeLine(3, "old new");
  channels.closeChannel(3);
  // The file was opened as "Change.tmp" and is new, so it gets its name in upper case.
  EXPECT_EQ(files.spelling("change.tmp"), "/WORK/CHANGE.TMP");
  channels.openForInput(3, "change.tmp");
  EXPECT_EQ(channels.readLine(3), "old new");
  EXPECT_TRUE(channels.atEnd(3));
}

TEST_F(ChannelTest, FailedWriteOutFreesTheChannelFirst) {
  files.limitDiskSpace(100);
  channels.openForOutput(2, "out.txt");
  // Fits the buffer, so the disk, which has room for 100 bytes, is not asked yet.
  channels.writeText(2, Text(512, 'a'));
  EXPECT_EQ(failureOf([&] { channels.writeText(2, "b"); }), FailureCode::DiskFull);
  EXPECT_EQ(files.openFiles(), 0);
  // The 100 bytes the disk took stand under the name although closeChannel was not called: the
  // failing write-out closes the file as a failure end does.
  EXPECT_EQ(files.contents("OUT.TXT"), Text(100, 'a'));
  // A second failure with "Disk full" would mean that the channel was still open.
  EXPECT_EQ(failureOf([&] { channels.writeText(2, "b"); }), FailureCode::BadFileNameOrNumber);
  EXPECT_EQ(failureOf([&] { channels.closeAllChannels(); }), kNoFailure);
}

TEST_F(ChannelTest, FailedCloseFreesTheChannelAndOthersCloseLater) {
  // Channel 1 gets the file that will not close, because channels are closed in number order and a
  // failure there must leave channel 2 to a later call.
  files.refuseClosing("ONE.TXT", FailureCode::PermissionDenied);
  channels.openForOutput(1, "one.txt");
  channels.openForOutput(2, "two.txt");
  channels.writeText(1, "1");
  channels.writeText(2, "2");
  EXPECT_EQ(failureOf([&] { channels.closeAllChannels(); }), FailureCode::PermissionDenied);
  // Channel 1 was freed before its failure was raised, so this call does not meet it again; it
  // closes channel 2, whose file takes its name here.
  EXPECT_EQ(failureOf([&] { channels.closeAllChannels(); }), kNoFailure);
  EXPECT_EQ(files.openFiles(), 0);
  EXPECT_FALSE(files.hasFile("ONE.TXT")) << "a file whose close failed takes no name";
  EXPECT_EQ(files.contents("TWO.TXT"), "2");
}

TEST_F(ChannelTest, FullDiskAtCloseIsReported) {
  files.limitDiskSpace(3);
  channels.openForOutput(2, "out.txt");
  // Five bytes with the line end, kept in the buffer, so the lack of space shows at the close,
  // when the three bytes that fit are written.
  channels.writeLine(2, "abc");
  EXPECT_EQ(failureOf([&] { channels.closeChannel(2); }), FailureCode::DiskFull);
  EXPECT_EQ(files.openFiles(), 0);
  EXPECT_EQ(files.contents("OUT.TXT"), "abc");
}

/// A file that holds every byte written until it is flushed or closed, as
/// a disk that gathers writes does.
class HoldingFile : public DiskFile {
 public:
  explicit HoldingFile(std::unique_ptr<DiskFile> inner) : inner_(std::move(inner)) {}
  long read(char* buffer, std::size_t size, FailureCode* failure) override {
    return inner_->read(buffer, size, failure);
  }
  // Reports success without asking the file underneath, so a full disk stays unnoticed until a
  // flush.
  bool write(const char* data, std::size_t size, FailureCode*) override {
    held_.append(data, size);
    return true;
  }
  bool flush(FailureCode* failure) override {
    std::string out;
    // Empties the held bytes before the write, so that after a failed flush the one made by a
    // later close does not write them a second time.
    out.swap(held_);
    return out.empty() || inner_->write(out.data(), out.size(), failure);
  }
  bool truncate(FailureCode* failure) override {
    // Bytes held from before the cut belong to the content being cut away.
    held_.clear();
    return inner_->truncate(failure);
  }
  bool close(FailureCode* failure) override {
    const bool flushed = flush(failure);
    // The file underneath is closed even when the flush failed, because its close stands first in
    // the condition; the result is true when both succeeded.
    return inner_->close(failure) && flushed;
  }
  // Does not flush: the held bytes go with the file that is given up.
  void abandon() override { inner_->abandon(); }
  bool replacesEarlierFile() const override { return inner_->replacesEarlierFile(); }
  bool closeUnplaced(FailureCode* failure) override {
    // The held bytes must be in the file before it is closed to wait for its place, since
    // putInPlace below writes nothing.
    const bool flushed = flush(failure);
    return inner_->closeUnplaced(failure) && flushed;
  }
  bool putInPlace(FailureCode* failure) override { return inner_->putInPlace(failure); }
  ReplacementPaths replacementPaths() const override { return inner_->replacementPaths(); }
  bool rewind(FailureCode* failure) override { return inner_->rewind(failure); }

 private:
  std::unique_ptr<DiskFile> inner_;
  // Bytes already reported as written that the file underneath has not been given.
  std::string held_;
};

/// The in-memory disk, its outputs and work files held until their flush.
class HoldingFileSystem : public MemoryFileSystem {
 public:
  std::unique_ptr<DiskFile> createReplacement(const Text& path, FailureCode* failure) override {
    return hold(MemoryFileSystem::createReplacement(path, failure));
  }
  std::unique_ptr<DiskFile> createAfresh(const Text& path, FailureCode* failure) override {
    return hold(MemoryFileSystem::createAfresh(path, failure));
  }

 private:
  static std::unique_ptr<DiskFile> hold(std::unique_ptr<DiskFile> file) {
    // A refused creation is passed on as null, with the failure code already set by the base
    // class, instead of being wrapped in a file that would dereference it.
    if (!file) return nullptr;
    return std::make_unique<HoldingFile>(std::move(file));
  }
};

TEST(ChannelTableOnAGatheringDisk, WhatTheDiskHeldFailsAtTheCloseAsItsLastWriteOut) {
  // The channel's blocks all reach the disk and are held there; the disk
  // has room for 1000 bytes: the close must fail with "Disk full", free the
  // channel and leave what the disk took, as a new file given bytes does,
  // an output held for one commit too (put in place at the failure end).
  const Text line(98, 'x');
  Text expected;
  // 30 lines of 100 bytes are 3000 bytes: more than five blocks of 512, so the channel writes out
  // several times before the close, and three times the room on the disk.
  for (int i = 0; i < 30; ++i) expected += line + "\r\n";
  const struct {
    const char* name;
    bool workFile;
    bool held;
  } cases[] = {
      {"an output", false, false},
      {"an output held for one commit", false, true},
      {"a work file", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HoldingFileSystem files;
    ChannelTable channels(files);
    files.limitDiskSpace(1000);
    // Has to come before the opening, so that the output is already under this rule when it is
    // opened and closed.
    if (c.held) channels.outputs().holdOutputsForOneCommit();
    if (c.workFile) {
      channels.openWorkFileForOutput(2, "WORK.TMP");
    } else {
      channels.openForOutput(2, "out.txt");
    }
    // None of these may fail, though the disk's 1000 bytes are used up on paper after ten lines,
    // because the holding file accepts them all.
    for (int i = 0; i < 30; ++i) channels.writeLine(2, line);
    EXPECT_EQ(failureOf([&] { channels.closeChannel(2); }), FailureCode::DiskFull);
    // Needed before the contents are checked in the held case, where the file takes its name here;
    // in the other cases the failed close has already freed the channel.
    channels.closeAllAtFailureEnd();
    EXPECT_EQ(files.openFiles(), 0);
    EXPECT_EQ(files.contents(c.workFile ? "WORK.TMP" : "OUT.TXT"), expected.substr(0, 1000));
    EXPECT_EQ(failureOf([&] { channels.writeLine(2, line); }), FailureCode::BadFileNameOrNumber)
        << "the channel is free";
  }
}

TEST_F(ChannelTest, RefusalsOfTheFileSystemAreRaised) {
  files.refuseOpening("LOCKED.TXT", FailureCode::PermissionDenied);
  EXPECT_EQ(failureOf([&] { channels.openForOutput(1, "locked.txt"); }),
            FailureCode::PermissionDenied);
  // Uses channel 1 again right after the refusal, so a refused opening must not have taken it.
  EXPECT_EQ(failureOf([&] { channels.openForInput(1, "locked.txt"); }),
            FailureCode::PermissionDenied);
  files.limitOpenFiles(0);
  EXPECT_EQ(failureOf([&] { channels.openForOutput(1, "new.txt"); }), FailureCode::TooManyFiles);
  files.addDirectory("SUB");
  // Raised again first, as the limit of 0 would refuse the next opening before the directory could
  // be noticed.
  files.limitOpenFiles(10);
  EXPECT_EQ(failureOf([&] { channels.openForInput(1, "sub"); }), FailureCode::PathFileAccessError);
}

TEST_F(ChannelTest, CallSitesGiveTheAddress) {
  // Gives an empty text when nothing was raised, which the pattern below does not match, so a
  // missing failure fails the test too.
  const auto addressOf = [](const std::function<void()>& action) {
    try {
      action();
    } catch (const Failure& failure) {
      return failure.address;
    }
    return std::string();
  };
  const auto first = addressOf([&] { channels.readLine(1); });
  // The same failure as the line before, raised from another place: the default argument
  // CallSite::current() stands for the caller's position, which is all that differs.
  const auto second = addressOf([&] { channels.readLine(1); });
  EXPECT_THAT(first, ::bbs::testing::FullyMatches("[0-9A-F]{4}:[0-9A-F]{4}"));
  EXPECT_NE(first, second);
}

TEST_F(ChannelTest, AFailureEndKeepsTheEarlierFileWhereNothingUsableWasWritten) {
  // The optional tells no file at all from an empty one. A channel that was not written to leaves
  // none, while one given an empty text leaves an empty file where no file stood; over an earlier
  // file both keep the earlier one.
  struct Case {
    const char* name;
    CutOutput cut;
    std::function<void(ChannelTable&)> writes;
    Text leftOverEarlier;           // what OUT.TXT holds after the failure end, over "earlier\r\n"
    std::optional<Text> leftAlone;  // and where no file stood (nothing: none made)
  } cases[] = {
      {"given no byte", CutOutput::Kept, [](ChannelTable&) {}, "earlier\r\n", std::nullopt},
      {"given an empty text", CutOutput::Kept, [](ChannelTable& c) { c.writeText(2, ""); },
       "earlier\r\n", ""},
      {"given a line", CutOutput::Kept, [](ChannelTable& c) { c.writeLine(2, "new"); },
       "earlier\r\n", "new\r\n"},
      {"whole only, given a line", CutOutput::Dropped,
       [](ChannelTable& c) { c.writeLine(2, "new"); }, "earlier\r\n", std::nullopt},
      {"whole only, closed before the end", CutOutput::Dropped,
       [](ChannelTable& c) {
         c.writeLine(2, "new");
         // After a regular close the file has its name, and the failure end that follows finds no
         // channel to drop, so even a file wanted only whole stays.
         c.closeChannel(2);
       },
       "new\r\n", "new\r\n"},
      {"given a line, closed before the end", CutOutput::Kept,
       [](ChannelTable& c) {
         c.writeLine(2, "new");
         c.closeChannel(2);
       },
       "new\r\n", "new\r\n"},
  };
  for (const auto& c : cases) {
    for (const bool earlier : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (earlier ? ", over an earlier file" : ", no file there"));
      MemoryFileSystem disk;
      ChannelTable table(disk);
      if (earlier) {
        disk.addFile("OUT.TXT", "earlier\r\n");
        // Both names lead to the same file, so an output written into that file, and not into a
        // new one beside it, would change what this name shows.
        disk.addSecondName("LINK.TXT", "OUT.TXT");
      }
      // With a large block the short line is still in the buffer when the failure end comes, so it
      // is the failure end that has to write it out.
      table.openForGatheredOutput(2, "out.txt", c.cut);
      c.writes(table);
      table.closeAllAtFailureEnd();
      if (earlier) {
        EXPECT_EQ(disk.contents("OUT.TXT"), c.leftOverEarlier);
        EXPECT_EQ(disk.contents("LINK.TXT"), "earlier\r\n") << "a second name keeps its bytes";
      } else {
        EXPECT_EQ(disk.hasFile("OUT.TXT"), c.leftAlone.has_value());
        if (c.leftAlone) {
          EXPECT_EQ(disk.contents("OUT.TXT"), *c.leftAlone);
        }
      }
      EXPECT_EQ(disk.openFiles(), 0);
    }
  }
}

TEST_F(ChannelTest, AFailedWriteOutLeavesWhatTheDiskTookOrTheEarlierFile) {
  struct Case {
    const char* name;
    CutOutput cut;
    bool earlier;  // "earlier\r\n" stood at OUT.TXT
    std::optional<Text> left;
  } cases[] = {
      {"kept, no file there", CutOutput::Kept, false, Text(100, 'a')},
      {"kept, over an earlier file", CutOutput::Kept, true, "earlier\r\n"},
      {"whole only, no file there", CutOutput::Dropped, false, std::nullopt},
      {"whole only, over an earlier file", CutOutput::Dropped, true, "earlier\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk;
    ChannelTable table(disk);
    if (c.earlier) disk.addFile("OUT.TXT", "earlier\r\n");
    disk.limitDiskSpace(100);
    table.openForOutput(2, "out.txt", c.cut);
    // 600 bytes run past the 512-byte block within one call, and the disk takes 100 of them. No
    // closeAllAtFailureEnd follows: the failing write itself must leave the file in its final
    // state.
    EXPECT_EQ(failureOf([&] { table.writeText(2, Text(600, 'a')); }), FailureCode::DiskFull);
    EXPECT_EQ(disk.hasFile("OUT.TXT"), c.left.has_value());
    if (c.left) {
      EXPECT_EQ(disk.contents("OUT.TXT"), *c.left);
    }
    EXPECT_EQ(disk.openFiles(), 0);
  }
}

TEST_F(ChannelTest, ASecondPassOfAFileCutMeanwhileFails) {
  struct Case {
    const char* name;
    std::size_t cutTo;
    // The most lines that may still be read, not an exact count, since a block read ahead can find
    // the early end before its lines are handed out.
    std::size_t linesBeforeTheFailure;
  } cases[] = {
      {"cut to nothing", 0, 0},
      {"cut inside the second line", 10, 1},
      {"cut by one byte", 20, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk;
    ChannelTable table(disk);
    // Each line takes 7 bytes, so a cut to 10 leaves one whole line and a cut to 20 leaves two,
    // the third lacking its LF.
    disk.addFile("LIST.DIR", "A.ZIP\r\nB.ZIP\r\nC.ZIP\r\n");  // 21 bytes
    table.openForTwoPasses(1, "list.dir");
    while (!table.atEnd(1)) table.readLine(1);
    disk.cutFile("LIST.DIR", c.cutTo);
    // Must itself succeed even for the file cut to nothing; the loss is raised by the read that
    // meets the early end, which atEnd or readLine may make.
    table.readAgain(1);
    std::size_t lines = 0;
    try {
      while (!table.atEnd(1)) {
        table.readLine(1);
        ++lines;
      }
      // Reached when the shorter file was taken for a complete one, which the checks in the
      // handler would not notice.
      ADD_FAILURE() << "the second pass ended without a failure";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code, FailureCode::PathFileAccessError);
      EXPECT_EQ(failure.file, "LIST.DIR");
      EXPECT_EQ(failure.explanation,
                "LIST.DIR grew shorter while it was read: 21 bytes in the first pass, " +
                    std::to_string(c.cutTo) + " in the second");
    }
    EXPECT_LE(lines, c.linesBeforeTheFailure);
  }
}

TEST_F(ChannelTest, ASecondPassReadsOnlyTheBytesOfTheFirst) {
  files.addFile("LIST.DIR", "A.ZIP\r\nB.ZIP\r\n");
  channels.openForTwoPasses(1, "list.dir");
  std::vector<Text> first;
  while (!channels.atEnd(1)) first.push_back(channels.readLine(1));
  // Added while the channel is still open: the file now has 21 bytes, and the second pass has to
  // stop after the 14 of the first.
  files.appendToFile("LIST.DIR", "C.ZIP\r\n");
  channels.readAgain(1);
  std::vector<Text> second;
  while (!channels.atEnd(1)) second.push_back(channels.readLine(1));
  EXPECT_THAT(first, ElementsAre("A.ZIP", "B.ZIP"));
  EXPECT_EQ(second, first) << "the line added between the passes is not read";
  channels.closeChannel(1);
  // A second entry would mean that the file was opened anew by name, which could give another file
  // than the one first read.
  EXPECT_EQ(std::count(files.log().begin(), files.log().end(), "open /WORK/LIST.DIR"), 1)
      << "one open file for both passes";
  // Taken back before its end, a pass reads again what the first read,
  // block by block: nothing beyond the blocks read so far.
  const std::size_t block = ChannelTable::kLargeBlockSize;
  Text listing;
  while (listing.size() < 3 * block) listing += Text(98, 'x') + "\r\n";
  files.addFile("LONG.DIR", listing);
  channels.openForTwoPasses(1, "long.dir");
  // Takes one line of 100 bytes, but the channel has read a whole block of 65536 by then, and that
  // is what the second pass is bounded by.
  EXPECT_EQ(channels.readLine(1), Text(98, 'x'));
  channels.readAgain(1);
  std::vector<Text> again;
  while (!channels.atEnd(1)) again.push_back(channels.readLine(1));
  // 655 whole lines and a cut one make 656. The check stops the test when it fails, because back()
  // below needs a vector that is not empty.
  ASSERT_EQ(again.size(), block / 100 + 1);
  // 65536 % 100 = 36 bytes of the last line lie in the first block; the second pass ends there
  // without a line end.
  EXPECT_EQ(again.back(), Text(block % 100, 'x')) << "the first block's last bytes";
  EXPECT_EQ(failureOf([&] { channels.readAgain(2); }), FailureCode::BadFileNameOrNumber);
}

}  // namespace
}  // namespace bbs
