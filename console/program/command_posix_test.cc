/*
 * Runs runCommand against a disk in memory and, in the last test, against a real scratch folder.
 * The tests keep two outcomes apart: a command that is not an acceptable Del raises
 * IllegalFunctionCall, while a Del that finds nothing to delete returns quietly. The file system's
 * log shows which commands got as far as the disk.
 */
#include "console/program/command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console/files/posix_file_system.h"
#include "tests/support/failure_of.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/program_run.h"
#include "tests/support/test_console.h"

namespace bbs {
namespace {

/// Runs the command and returns the failure it raised.
FailureCode failureOfCommand(const Text& command, FileSystem& files,
                             testing::FakeConsole& console) {
  // Names are resolved from the file system's own current folder; a normal return gives
  // testing::kNoFailure.
  return testing::failureOf([&] { runCommand(command, files, files.currentDirectory(), console); });
}

TEST(RunCommand, DeletesTheNamedFile) {
  struct Case {
    const char* name;
    Text command;
    // Concerns TEMP.$$$ alone, so a command that runs without failure but names something else has
    // false here.
    bool deleted;
  } cases[] = {
      {"the work listing", "Del temp.$$$", true},
      {"the change list", "Del change.tmp", false},
      {"upper-case command", "DEL TEMP.$$$", true},
      {"extra blanks", "  del   Temp.$$$  ", true},
      {"tab between the words", "Del\ttemp.$$$", true},
      {"path through the current directory", "Del .\\temp.$$$", true},
      {"another name", "Del temp.$$", false},
      {"wildcards delete nothing", "Del *.$$$", false},
      {"two names delete nothing", "Del temp.$$$ new.dir", false},
      {"no name", "Del", false},
      {"a device", "Del LPT1:temp.$$$", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new disk for each case, because a deletion in one would decide the result of the next.
    MemoryFileSystem files;
    testing::FakeConsole console;
    files.addFile("TEMP.$$$", "work");
    files.addFile("NEW.DIR", "result");
    EXPECT_EQ(failureOfCommand(c.command, files, console), testing::kNoFailure);
    EXPECT_EQ(!files.hasFile("temp.$$$"), c.deleted);
    EXPECT_TRUE(files.hasFile("new.dir"));
    EXPECT_EQ(console.transcript(), "");
  }
}

TEST(RunCommand, CommandsThatCannotRun) {
  MemoryFileSystem files;
  testing::FakeConsole console;
  const FailureCode illegal = FailureCode::IllegalFunctionCall;
  // "Del " and 120 letters make exactly 124 characters, the longest command accepted; one letter
  // more is refused.
  const Text longName = "Del " + Text(120, 'a');
  EXPECT_EQ(longName.size(), 124u);
  EXPECT_EQ(failureOfCommand(longName, files, console), testing::kNoFailure);
  EXPECT_EQ(failureOfCommand(longName + "a", files, console), illegal);
  EXPECT_EQ(failureOfCommand("Rename a b", files, console), illegal);
  EXPECT_EQ(failureOfCommand("Deltree x", files, console), illegal);
  EXPECT_EQ(failureOfCommand("", files, console), illegal);
  EXPECT_EQ(failureOfCommand("rm -rf /", files, console), illegal);
  // The 120 letters were cut to eight and an extension of three. The refused commands left no
  // entry, so they failed before reaching the disk.
  EXPECT_THAT(files.log(), ::testing::ElementsAre("remove /WORK/AAAAAAAA.AAA"))
      << "only the command of 124 characters ran";
}

TEST(RunCommand, MissingFileChangesNothing) {
  MemoryFileSystem files;
  testing::FakeConsole console;
  EXPECT_EQ(failureOfCommand("Del change.tmp", files, console), testing::kNoFailure);
  // The removal is still asked for: runCommand does not look first whether the file exists, and
  // goes on whatever comes of it.
  EXPECT_THAT(files.log(), ::testing::ElementsAre("remove /WORK/CHANGE.TMP"));
}

TEST(RunCommand, DeletesOnTheRealDiskWhateverTheCase) {
  testing::ScratchDirectory scratch;
  // Replaces only the current folder, so that names resolve inside the scratch folder and not
  // where the test happens to run.
  class ScratchFileSystem : public PosixFileSystem {
   public:
    explicit ScratchFileSystem(Text directory) : directory_(std::move(directory)) {}
    Text currentDirectory() override { return directory_; }

   private:
    Text directory_;
  } files(scratch.path().string());
  testing::FakeConsole console;
  // Mixed case on purpose: the command's name resolves to upper case, and the disk must still find
  // this file.
  scratch.write("Change.tmp", "entries");
  scratch.write("new.dir", "kept");
  runCommand("Del change.tmp", files, files.currentDirectory(), console);
  // Two words starting with Del, so runCommand itself does not refuse it; new.dir must survive.
  runCommand("Del ;", files, files.currentDirectory(), console);
  EXPECT_EQ(scratch.files(), (std::map<std::string, std::string>{{"new.dir", "kept"}}));
}

}  // namespace
}  // namespace bbs
