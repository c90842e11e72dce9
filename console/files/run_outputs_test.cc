/*
 * Checks RunOutputs against a disk held in memory: what it refuses before a run writes, how it
 * locks folders and clears leftovers, and how outputs held back take their names together. The
 * refusal and folder cases call it directly through a fixture, while the commit cases drive it
 * through a ChannelTable, with a fresh disk for each. The disk logs its operations, and the tests
 * read that log to prove the order of steps.
 */
#include "console/files/run_outputs.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console/files/text_channel.h"
#include "tests/support/failure_of.h"
#include "tests/support/memory_file_system.h"

namespace bbs {
namespace {

using ::testing::ElementsAre;

using testing::failureOf;
using testing::kNoFailure;

/// The in-memory disk with devices named on demand, and a note of a
/// stopped commit found in every folder whose leftovers it removes.
class MarkedDisk : public MemoryFileSystem {
 public:
  bool isDevice(const Text& path) override { return devices.count(path) > 0; }
  std::vector<Text> removeLeftovers(const Text& directory) override {
    // The base call still runs, because it makes the log entry that the tests look for; its own
    // result is set aside.
    MemoryFileSystem::removeLeftovers(directory);
    return leftoverSentences;
  }

  std::set<Text> devices;               // absolute paths
  std::vector<Text> leftoverSentences;  // said of each folder
};

class RunOutputsTest : public ::testing::Test {
 protected:
  // Declared before outputs, which is built from it, so that the disk is constructed first and
  // destroyed last.
  MarkedDisk files;
  RunOutputs outputs{files};
};

/// What the action raised: its code and the file it names.
std::pair<FailureCode, Text> refusalOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return {failure.code, failure.file};
  }
  return {kNoFailure, ""};
}

TEST_F(RunOutputsTest, RefusalsBeforeARunWrites) {
  files.addFile("LIST.BBS", "x");
  files.addFile("LIST.NEW", "old");
  // A second name for the same file: comparing resolved names would miss it, so the refusal must
  // recognise the file itself, and it reports the name that was asked for, LINK.BBS.
  files.addSecondName("LINK.BBS", "LIST.NEW");
  files.addDirectory("SUB");
  files.devices.insert("/WORK/TTY.BBS");
  const std::vector<FileName> written = {"list.new", "change.tmp"};
  struct Case {
    const char* name;
    std::function<void()> action;
    FailureCode failure;
    Text file;
  } cases[] = {
      {"a listing that is not written", [&] { outputs.refuseIfWritten("list.bbs", written); },
       kNoFailure, ""},
      {"a listing that is an output", [&] { outputs.refuseIfWritten("List.New", written); },
       FailureCode::FileAlreadyOpen, "LIST.NEW"},
      {"an output through its folder", [&] { outputs.refuseIfWritten("./LIST.NEW", written); },
       FailureCode::FileAlreadyOpen, "./LIST.NEW"},
      {"an output under a second name", [&] { outputs.refuseIfWritten("link.bbs", written); },
       FailureCode::FileAlreadyOpen, "LINK.BBS"},
      {"a listing name that cannot be resolved passes",
       [&] { outputs.refuseIfWritten("a*b", written); }, kNoFailure, ""},
      {"outputs that may be replaced", [&] { outputs.refuseUnreplaceable(written); }, kNoFailure,
       ""},
      {"an output that is a folder",
       [&] {
         outputs.refuseUnreplaceable({"list.new", "sub"});
       },
       FailureCode::PathFileAccessError, "SUB"},
      {"a listing that is a file", [&] { outputs.refuseDevice("list.bbs"); }, kNoFailure, ""},
      {"a listing that is a device", [&] { outputs.refuseDevice("tty.bbs"); },
       FailureCode::PathFileAccessError, "TTY.BBS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusalOf(c.action), std::make_pair(c.failure, c.file));
  }
  EXPECT_EQ(files.contents("LIST.NEW"), "old") << "a refusal touches nothing";
}

TEST(RunOutputsOverAChannelTable, HeldOutputsTakeTheirNamesTogether) {
  struct Case {
    const char* name;
    std::vector<Text> earlier;  // the outputs that stood before
    bool regularEnd;
    std::map<Text, std::optional<Text>> left;  // each output afterwards (nothing: none)
  } cases[] = {
      {"the regular end, over earlier files",
       {"ONE.TXT", "TWO.TXT"},
       true,
       {{"ONE.TXT", "one\r\n"}, {"TWO.TXT", "two\r\n"}}},
      {"the regular end, no files there",
       {},
       true,
       {{"ONE.TXT", "one\r\n"}, {"TWO.TXT", "two\r\n"}}},
      {"a failure end, over earlier files",
       {"ONE.TXT", "TWO.TXT"},
       false,
       {{"ONE.TXT", "earlier"}, {"TWO.TXT", "earlier"}}},
      {"a failure end, over one earlier file",
       {"TWO.TXT"},
       false,
       {{"ONE.TXT", std::nullopt}, {"TWO.TXT", "earlier"}}},
      {"a failure end, no files there",
       {},
       false,
       {{"ONE.TXT", "one\r\n"}, {"TWO.TXT", "two\r\n"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem disk;
    RunOutputs outputs(disk);
    ChannelTable table(disk, {}, outputs);
    for (const Text& name : c.earlier) disk.addFile(name, "earlier");
    // Must come before the opens: the table asks holdsOpened once, as it opens an output, and the
    // answer decides whether the close places the file or hands it to keepClosed.
    outputs.holdOutputsForOneCommit();
    table.openForOutput(2, "one.txt");
    table.writeLine(2, "one");
    table.closeChannel(2);
    table.openForGatheredOutput(3, "two.txt");
    table.writeLine(3, "two");
    table.closeChannel(3);
    // A name that has a file must still show the earlier bytes here. Had ONE.TXT been placed at
    // its close, it would hold "one\r\n" and the comparison would fail.
    for (const auto& [name, bytes] : c.left) {
      EXPECT_EQ(disk.hasFile(name) ? disk.contents(name) : Text("none"),
                disk.hasFile(name) ? Text("earlier") : Text("none"))
          << name << " took its name at its close";
    }
    if (c.regularEnd) {
      outputs.commitHeldOutputs();
    } else {
      // Both channels are closed by now, so the outcome rests on settleAtFailureEnd alone. It
      // treats the outputs as one group: with only TWO.TXT there before, ONE.TXT is given up too,
      // though it replaces nothing; with neither there, both are kept.
      table.closeAllAtFailureEnd();
    }
    for (const auto& [name, bytes] : c.left) {
      SCOPED_TRACE(name);
      EXPECT_EQ(disk.hasFile(name), bytes.has_value());
      if (bytes) {
        EXPECT_EQ(disk.contents(name), *bytes);
      }
    }
    EXPECT_EQ(disk.openFiles(), 0);
    const auto& log = disk.log();
    if (c.regularEnd) {
      // Comparing from the note to the end of the log also proves that nothing follows drop-note,
      // and that both renames fall between the two.
      const auto note = std::find(log.begin(), log.end(), "note-commit 2");
      ASSERT_NE(note, log.end()) << "a note before the renames";
      EXPECT_EQ(std::vector<std::string>(note, log.end()),
                (std::vector<std::string>{"note-commit 2", "put-in-place /WORK/ONE.TXT",
                                          "put-in-place /WORK/TWO.TXT", "drop-note"}));
    }
  }
}

TEST_F(RunOutputsTest, EveryFolderWrittenIsLockedOnceInAFixedOrder) {
  files.addDirectory("/A");
  // Three outputs in two folders: change.tmp resolves into /WORK, which RNAME.BAT names outright,
  // so /WORK is to be locked once.
  const std::vector<FileName> written = {FileName::systemPath("/A/LIST.NEW"), "change.tmp",
                                         FileName::systemPath("/WORK/RNAME.BAT")};
  outputs.lockFoldersWritten(written);
  // Both locks come before the first removal, so leftovers are cleared only in folders this run
  // already holds.
  EXPECT_THAT(files.log(), ElementsAre("lock /A", "lock /WORK", "remove-leftovers /A",
                                       "remove-leftovers /WORK"));
  // A second run refused at the other's folder, in words that say why.
  RunOutputs other(files);
  // The first object still holds /A, so the call below must throw; if it did not, the empty
  // explanation would fail the last check.
  Failure refusal{};
  try {
    other.lockFoldersWritten({FileName::systemPath("/A/LIST.NEW")});
  } catch (const Failure& raised) {
    refusal = raised;
  }
  EXPECT_EQ(refusal.code, FailureCode::PermissionDenied);
  EXPECT_EQ(refusal.file, "LIST.NEW");
  EXPECT_EQ(refusal.explanation, "another run is writing in /A (LIST.NEW)");
}

TEST_F(RunOutputsTest, AStoppedCommitIsToldOnceAfterTheFoldersAreTaken) {
  files.addDirectory("/A");
  files.leftoverSentences = {"LIST.NEW is from a stopped run"};
  std::vector<std::string> heard;
  // Prefixing the latest log entry records when the sentence was told: hearing it after /A alone
  // would give "remove-leftovers /A".
  outputs.warnWith(
      [&](const Text& sentence) { heard.push_back(files.log().back() + ": " + sentence); });
  outputs.lockFoldersWritten({FileName::systemPath("/A/LIST.NEW"), "rname.bat"});
  EXPECT_THAT(heard, ElementsAre("remove-leftovers /WORK: LIST.NEW is from a stopped run"))
      << "one sentence for both folders, once every folder is cleared";
  outputs.lockFoldersWritten({"rname.bat"});
  EXPECT_EQ(heard.size(), 1u) << "the folders are taken once";
}

}  // namespace
}  // namespace bbs
