// Whole-program tests of the files the programs write: never through a
// symbolic link, never the listing they read, never while another run works
// in the same folder; and a listing that never ends stopped at once by a
// stop signal.  Each refusal comes before the program writes anything, so
// the folder is left as it was, byte for byte.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/file_events.h"
#include "tests/support/process_state.h"
#include "tests/support/program_run.h"
#include "tests/support/terminal_hold.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

/// What the folder holds: each file's bytes, each link's target, a named
/// pipe as such (never opened).
std::map<Bytes, Bytes> folderState(const fs::path& folder) {
  std::map<Bytes, Bytes> state;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const Bytes name = entry.path().filename().string();
    if (entry.is_symlink()) {
      state[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_fifo()) {
      state[name] = "named pipe";
    } else {
      state[name] = fileBytes(entry.path());
    }
  }
  return state;
}

Bytes report(const Bytes& message, const Bytes& program) {
  return message + " in module " + (program == "catform" ? "CATFORM" : "NAMEFIT") + "  at address ";
}

/// A program with a listing and the keys of a run on it.
struct ListingRun {
  Bytes program;
  Bytes listingName;
  Bytes listing;
  Bytes keys;
};

const ListingRun catformRun{"catform", "LIST.BBS", "A.ZIP  first\r\nB~.ZIP  second\r\n",
                            "LIST.BBS\r3\r"};
const ListingRun namefitRun{"namefit", "LIST.DIR",
                            "A~.ZIP A~.ZIP 'System' first\r\nB.ZIP B.ZIP 'System' second\r\n",
                            "LIST.DIR\r"};

TEST(FileSafety, NothingIsWrittenThroughALink) {
  struct Case {
    const ListingRun& run;
    Bytes linkName;  // a file the program writes, as a link
  } cases[] = {
      {catformRun, "TEMP.$$$"},  {catformRun, "NEW.DIR"},    {catformRun, "new.dir"},
      {namefitRun, "LIST.NEW"},  {namefitRun, "CHANGE.TMP"}, {namefitRun, "RNAME.BAT"},
      {namefitRun, "RNAME.TXT"}, {namefitRun, "RNAME.SH"},   {namefitRun, "rname.bat"},
  };
  for (const auto& c : cases) {
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(c.run.program + ", " + c.linkName + (dangling ? " naming no file" : ""));
      ScratchDirectory folder;
      ScratchDirectory outside;
      outside.write("TARGET", "the operator's file\r\n");
      const fs::path target = outside.path() / (dangling ? "NOWHERE" : "TARGET");
      folder.write(c.run.listingName, c.run.listing);
      fs::create_symlink(target, folder.path() / c.linkName);

      const ProgramResult result = runProgramIn(folder, c.run.program, c.run.keys);
      EXPECT_EQ(result.exitCode, 0);
      EXPECT_NE(result.output.find(report("Path/File access error", c.run.program)), Bytes::npos)
          << result.output;
      EXPECT_EQ(folderState(outside.path()),
                (std::map<Bytes, Bytes>{{"TARGET", "the operator's file\r\n"}}));
      EXPECT_EQ(fs::read_symlink(folder.path() / c.linkName), target);
      EXPECT_EQ(folder.read(c.run.listingName), c.run.listing);
    }
  }
}

TEST(FileSafety, AListingThatIsOneOfTheProgramsOwnFilesIsKept) {
  struct Case {
    const char* name;
    Bytes program;
    Bytes reply;          // the listing's name as typed
    Bytes fileName;       // the listing on disk
    Bytes linkName = "";  // a symbolic link to it, when not empty
    Bytes hardName = "";  // a second name of it, when not empty
  } cases[] = {
      {"the work listing", "catform", "TEMP.$$$", "TEMP.$$$"},
      {"the work listing in lower case", "catform", "temp.$$$", "TEMP.$$$"},
      {"the DIR listing", "catform", "NEW.DIR", "NEW.DIR"},
      {"the DIR listing by a longer name", "catform", "New.Dirty", "NEW.DIR"},
      {"the DIR listing on a path", "catform", "./new.dir", "NEW.DIR"},
      {"a link to the DIR listing", "catform", "LINK.BBS", "NEW.DIR", "LINK.BBS"},
      {"a second name of the work listing", "catform", "SAME.BBS", "TEMP.$$$", "", "SAME.BBS"},
      {"the converted listing", "namefit", "LIST.NEW", "LIST.NEW"},
      {"the change list", "namefit", "change.tmp", "CHANGE.TMP"},
      {"the batch", "namefit", "RNAME.BAT", "RNAME.BAT"},
      {"the report", "namefit", "Rname.txt", "RNAME.TXT"},
      {"the script", "namefit", "rname.sh", "RNAME.SH"},
      {"a link to the batch", "namefit", "LINK.DIR", "RNAME.BAT", "LINK.DIR"},
      {"a second name of the report", "namefit", "SAME.DIR", "RNAME.TXT", "", "SAME.DIR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory folder;
    folder.write(c.fileName, "A~.ZIP A~.ZIP 'System' first\r\nB.ZIP  second\r\n");
    if (!c.linkName.empty()) fs::create_symlink(c.fileName, folder.path() / c.linkName);
    if (!c.hardName.empty()) {
      fs::create_hard_link(folder.path() / c.fileName, folder.path() / c.hardName);
    }
    const auto before = folderState(folder.path());
    const Bytes keys = c.reply + (c.program == "catform" ? "\r3\r" : "\r");
    const ProgramResult result = runProgramIn(folder, c.program, keys);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find(report("File already open", c.program)), Bytes::npos)
        << result.output;
    EXPECT_EQ(folderState(folder.path()), before) << "no file created, cut or written";
  }
}

/// A DIR listing of `lines` entries whose names the fold changes.
Bytes dirListing(int lines) {
  Bytes listing;
  for (int i = 0; i < lines; ++i) {
    const Bytes name = "F~" + std::to_string(100000 + i) + ".ZIP";
    listing += name + " " + name + " 'System' A file numbered " + std::to_string(i) + "\r\n";
  }
  return listing;
}

TEST(FileSafety, OneRunAtATimeInAFolder) {
  const Bytes listing = dirListing(200000);
  ScratchDirectory alone;
  alone.write("LIST.DIR", listing);
  ASSERT_EQ(runProgramIn(alone, "namefit", "LIST.DIR\r").exitCode, 0);
  const auto expected = folderState(alone.path());

  ScratchDirectory folder;
  folder.write("LIST.DIR", listing);
  // Caught in its conversion pass, the change list being written, and held
  // there while the other runs try: on a terminal whose output the test
  // holds, the run waits at each frame it draws, and is let on frame by
  // frame until the change list is there.
  RunningProgram first(folder.path(), "namefit", "LIST.DIR\r", {}, RunningScreen::Terminal);
  TerminalHold screen(first.terminalPath());
  screen.hold();
  ASSERT_TRUE(screen.letOnUntil(
      first.processId(), [&] { return folder.has("CHANGE.TMP"); },
      std::chrono::steady_clock::now() + std::chrono::seconds(60)))
      << "no change list";
  ASSERT_FALSE(folder.has("RNAME.BAT")) << "the first run got too far to be caught";
  const auto during = folderState(folder.path());
  struct Case {
    Bytes program;
    Bytes keys;
  } cases[] = {{"namefit", "LIST.DIR\r"}, {"catform", "LIST.DIR\r3\r"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " while a run works in the folder");
    const ProgramResult second = runProgramIn(folder, c.program, c.keys);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_NE(second.output.find(report("Permission denied", c.program)), Bytes::npos)
        << second.output;
    EXPECT_TRUE(folderState(folder.path()) == during) << "no file changed";
  }
  screen.release();
  const ProgramResult result = first.wait(60000);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find("Directory Processed"), Bytes::npos);
  // Compared whole, not printed: the files are megabytes.
  EXPECT_TRUE(folderState(folder.path()) == expected)
      << "the first run's files are those of a run alone";
}

TEST(FileSafety, AListingWithoutEndStopsAtTheFirstSignal) {
  // NULs are dropped as they are read, so a line of NULs without end never
  // ends and never grows: only a stop point within the line can end the
  // run.  They come through a named pipe from a writer that never stops
  // (a device is no listing).
  struct Case {
    Bytes program;
    Bytes listingName;
    Bytes keys;
    std::map<Bytes, Bytes> left;  // the files written out, with the pipe
  } cases[] = {
      // clang-format off
      {"catform", "ZERO.BBS", "ZERO.BBS\r3\r", {{"TEMP.$$$", ""}, {"ZERO.BBS", "named pipe"}}},
      {"namefit", "ZERO.DIR", "ZERO.DIR\r", {{"ZERO.DIR", "named pipe"}}},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    ScratchDirectory folder;
    const std::string pipe = (folder.path() / c.listingName).string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    ChildStart zeros;
    zeros.work = [pipe] {
      static const char block[65536] = {};
      const int writing = ::open(pipe.c_str(), O_WRONLY);
      while (writing != -1 && ::write(writing, block, sizeof block) > 0) {
      }
      return 0;
    };
    ChildProcess writer(zeros);
    ASSERT_TRUE(writer.started());
    OpenWatch watch(pipe);
    RunningProgram running(folder.path(), c.program, c.keys);
    // Signalled once it holds the listing open: from there on it reads
    // the one endless line.
    ASSERT_TRUE(watch.waitUntilOpenedBy(
        running.processId(), std::chrono::steady_clock::now() + std::chrono::seconds(30)));
    const ProgramResult early = running.wait(0);
    ASSERT_TRUE(early.exitCode == -1 && early.endSignal == 0) << "still reading";
    ::kill(running.processId(), SIGTERM);
    // Ended by the signal itself, not killed at the wait's end.
    const ProgramResult result = running.wait(30000);
    EXPECT_EQ(result.endSignal, SIGTERM);
    EXPECT_EQ(folderState(folder.path()), c.left);
  }
}

// A device named as the listing is refused before it is opened, and so
// never waited on or read for ever: the report, and nothing made in the
// device's folder or beside the link.
TEST(FileSafety, ADeviceIsNoListing) {
  struct Case {
    Bytes program;
    Bytes listingName;
    Bytes device;
    Bytes keys;
    std::map<Bytes, Bytes> left;
  } cases[] = {
      // clang-format off
      {"catform", "ZERO.BBS", "/dev/zero", "ZERO.BBS\r3\r", {{"ZERO.BBS", "link to /dev/zero"}}},
      {"catform", "NULL.BBS", "/dev/null", "NULL.BBS\r3\r", {{"NULL.BBS", "link to /dev/null"}}},
      {"namefit", "ZERO.DIR", "/dev/zero", "ZERO.DIR\r", {{"ZERO.DIR", "link to /dev/zero"}}},
      {"namefit", "NULL.DIR", "/dev/null", "NULL.DIR\r", {{"NULL.DIR", "link to /dev/null"}}},
      // clang-format on
  };
  std::set<Bytes> devicesBefore;
  for (const auto& entry : fs::directory_iterator("/dev")) {
    devicesBefore.insert(entry.path().filename().string());
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + " " + c.device);
    ScratchDirectory folder;
    fs::create_symlink(c.device, folder.path() / c.listingName);
    const ProgramResult result = runProgramIn(folder, c.program, c.keys);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find(report("Path/File access error", c.program)), Bytes::npos)
        << result.output;
    EXPECT_EQ(folderState(folder.path()), c.left);
  }
  std::set<Bytes> devicesAfter;
  for (const auto& entry : fs::directory_iterator("/dev")) {
    devicesAfter.insert(entry.path().filename().string());
  }
  EXPECT_EQ(devicesAfter, devicesBefore) << "nothing made in /dev";
}

}  // namespace
}  // namespace bbs::testing
