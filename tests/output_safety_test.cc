// Whole-program tests of how the programs put their outputs in place: each
// output is written beside its name and takes the name whole at its close,
// so that a second run, a hard link, a named pipe, a failure or a kill can
// never leave a mixture; and NAMEFIT reads its listing once, whatever is
// added to it meanwhile.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/command_run.h"
#include "tests/support/opening_hold.h"
#include "tests/support/program_run.h"
#include "tests/support/special_files.h"
#include "tests/support/terminal_hold.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;
using Folder = std::map<Bytes, Bytes>;

/// What the folder holds, without opening anything that is no regular
/// file: each file's bytes, each link's target, each other thing's kind.
Folder folderState(const fs::path& folder) {
  Folder state;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const Bytes name = entry.path().filename().string();
    const fs::file_type type = entry.symlink_status().type();
    switch (type) {
      case fs::file_type::regular: state[name] = fileBytes(entry.path()); break;
      case fs::file_type::symlink:
        state[name] = "link to " + fs::read_symlink(entry.path()).string();
        break;
      case fs::file_type::directory: state[name] = "a folder"; break;
      default: state[name] = "a special file of kind " + std::to_string(static_cast<int>(type));
    }
  }
  return state;
}

/// True when a file written beside `name` in the folder holds at least
/// `bytes` bytes.
bool replacementHolds(const fs::path& folder, const Bytes& name, std::uintmax_t bytes) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::error_code gone;
    if (entry.path().filename().string().starts_with(".~" + name + ".") &&
        fs::file_size(entry.path(), gone) >= bytes && !gone) {
      return true;
    }
  }
  return false;
}

Bytes report(const Bytes& message, const Bytes& program) {
  return message + " in module " + (program == "catform" ? "CATFORM" : "NAMEFIT") + "  at address ";
}

/// A DIR listing of `lines` entries whose names the fold changes.
Bytes dirListing(int lines, const Bytes& tag = "A file numbered ") {
  Bytes listing;
  for (int i = 0; i < lines; ++i) {
    const Bytes name = "F~" + std::to_string(100000 + i) + ".ZIP";
    listing += name + " " + name + " 'System' " + tag + std::to_string(i) + "\r\n";
  }
  return listing;
}

/// A FILES.BBS listing of `lines` entries of type 1.
Bytes filesListing(int lines, const Bytes& tag = "A file numbered ") {
  Bytes listing;
  for (int i = 0; i < lines; ++i) {
    listing += "F" + std::to_string(1000000 + i) + ".ZIP " + tag + std::to_string(i) + "\r\n";
  }
  return listing;
}

/// A program with a listing and the keys or arguments of a run on it.
struct ListingRun {
  Bytes program;
  Bytes listingName;
  Bytes keys;                    // for the dialogue
  std::vector<Bytes> arguments;  // for the command line
  std::vector<Bytes> outputs;    // the files that stay after a run
};

// clang-format off
const ListingRun catformRun{"catform", "LIST.BBS", "LIST.BBS\r1\r", {"-t", "1", "LIST.BBS"},
                            {"NEW.DIR"}};
const ListingRun catformTypeThreeRun{"catform", "LIST.BBS", "LIST.BBS\r3\r",
                                     {"-t", "3", "LIST.BBS"}, {"NEW.DIR"}};
const ListingRun namefitRun{"namefit", "LIST.DIR", "LIST.DIR\r", {"LIST.DIR"},
                            {"LIST.NEW", "RNAME.BAT", "RNAME.SH", "RNAME.TXT"}};
// clang-format on

/// A listing for the run, of about `lines` lines.
Bytes listingFor(const ListingRun& run, int lines, const Bytes& tag = "A file numbered ") {
  return run.program == "catform" ? filesListing(lines, tag) : dirListing(lines, tag);
}

/// The files of a lone run in the dialogue on the listing.
Folder loneRun(const ListingRun& run, const Bytes& listing) {
  ScratchDirectory folder;
  folder.write(run.listingName, listing);
  EXPECT_EQ(runProgramIn(folder, run.program, run.keys).exitCode, 0);
  return folderState(folder.path());
}

TEST(OutputSafety, TwoRunsFromDifferentFoldersOnOneListing) {
  ScratchDirectory top;
  for (const char* name : {"A", "B", "C"}) fs::create_directory(top.path() / name);
  const Bytes listing = dirListing(20000);
  std::ofstream(top.path() / "A" / "LIST.DIR", std::ios::binary) << listing;
  // What a run alone leaves, in the listing's folder and its own.
  ScratchDirectory aloneTop;
  for (const char* name : {"A", "B"}) fs::create_directory(aloneTop.path() / name);
  std::ofstream(aloneTop.path() / "A" / "LIST.DIR", std::ios::binary) << listing;
  ASSERT_EQ(runCommandIn(aloneTop.path() / "B", "namefit", {"../A/LIST.DIR"}).exitCode, 0);
  const Folder aloneInA = folderState(aloneTop.path() / "A");
  const Folder aloneInB = folderState(aloneTop.path() / "B");
  ASSERT_TRUE(aloneInA.count("LIST.NEW"));

  // The first run held by the kernel as it opens its change list to read
  // it back (its second opening; the first made it): the converted
  // listing written, its outputs not yet in place, both folders locked.
  OpeningHold hold(top.path() / "B", "CHANGE.TMP", 1);
  if (!hold.ok()) GTEST_SKIP() << hold.why();
  RunningProgram first(top.path() / "B", "namefit", "", {"../A/LIST.DIR"});
  pid_t opener = 0;
  ASSERT_TRUE(
      hold.waitForOpening(&opener, std::chrono::steady_clock::now() + std::chrono::seconds(60)));
  const Folder duringA = folderState(top.path() / "A");
  ASSERT_FALSE(fs::exists(top.path() / "B" / "RNAME.BAT")) << "caught too late";
  {
    SCOPED_TRACE("from a third folder, on the command line");
    const CommandResult second = runCommandIn(top.path() / "C", "namefit", {"../A/LIST.DIR"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.errors, "namefit: another run is writing in ../A (LIST.NEW)\n");
    EXPECT_TRUE(fs::is_empty(top.path() / "C")) << "nothing made";
  }
  {
    SCOPED_TRACE("in the listing's folder, in the dialogue");
    const ProgramResult second =
        runProgramIn(top.path() / "A", "namefit", "LIST.DIR\r", ProgramOutput::Captured);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_NE(second.output.find(report("Permission denied", "namefit")), Bytes::npos)
        << second.output;
  }
  EXPECT_TRUE(folderState(top.path() / "A") == duringA) << "nothing changed in A";
  hold.release();
  EXPECT_EQ(first.wait(60000).exitCode, 0);
  const Folder inA = folderState(top.path() / "A");
  EXPECT_TRUE(inA == aloneInA) << "the first run's files are those of a run alone";
  EXPECT_TRUE(folderState(top.path() / "B") == aloneInB);
  EXPECT_EQ(inA.at("LIST.NEW").find('\0'), Bytes::npos);
}

TEST(OutputSafety, AHardLinkAtAnOutputIsReplacedNotWrittenThrough) {
  struct Case {
    const ListingRun& run;
    Bytes linkName;
    bool commandLine;
  } cases[] = {
      {catformRun, "NEW.DIR", false},   {catformRun, "NEW.DIR", true},
      {namefitRun, "LIST.NEW", false},  {namefitRun, "LIST.NEW", true},
      {namefitRun, "RNAME.BAT", false}, {namefitRun, "RNAME.SH", false},
      {namefitRun, "RNAME.TXT", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.run.program + ", " + c.linkName + (c.commandLine ? ", command line" : ""));
    const Bytes listing = listingFor(c.run, 50);
    const Folder alone = loneRun(c.run, listing);
    ScratchDirectory folder;
    ScratchDirectory outside;
    outside.write("KEEP.TXT", "the operator's file\r\n");
    folder.write(c.run.listingName, listing);
    fs::create_hard_link(outside.path() / "KEEP.TXT", folder.path() / c.linkName);
    const int status = c.commandLine
                           ? runCommandIn(folder.path(), c.run.program, c.run.arguments).exitCode
                           : runProgramIn(folder, c.run.program, c.run.keys).exitCode;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(outside.read("KEEP.TXT"), "the operator's file\r\n");
    EXPECT_EQ(folder.read(c.linkName), alone.at(c.linkName));
    EXPECT_EQ(fs::hard_link_count(outside.path() / "KEEP.TXT"), 1u);
  }
}

TEST(OutputSafety, ANamedPipeASocketADeviceOrAFolderAtAnOutputIsRefusedAtOnce) {
  struct Case {
    const ListingRun& run;
    Bytes name;
  } cases[] = {
      {catformRun, "NEW.DIR"},    {catformRun, "TEMP.$$$"}, {namefitRun, "LIST.NEW"},
      {namefitRun, "RNAME.BAT"},  {namefitRun, "RNAME.SH"}, {namefitRun, "RNAME.TXT"},
      {namefitRun, "CHANGE.TMP"},
  };
  for (const auto& c : cases) {
    for (const auto& [kind, make] : specialFiles()) {
      for (const bool commandLine : {false, true}) {
        SCOPED_TRACE(c.run.program + ", " + kind + " at " + c.name +
                     (commandLine ? ", command line" : ""));
        ScratchDirectory folder;
        folder.write(c.run.listingName, listingFor(c.run, 20));
        if (!make(folder.path() / c.name)) {
          std::printf("%s cannot be made here: not tried\n", kind.c_str());
          continue;
        }
        const Folder before = folderState(folder.path());
        // A run that waited on the file would be killed after 10 seconds.
        if (commandLine) {
          const CommandResult result =
              runCommandIn(folder.path(), c.run.program, c.run.arguments, "", 10);
          EXPECT_EQ(result.exitCode, 1);
          EXPECT_EQ(result.errors.rfind(c.run.program + ": Path/File access error: " + c.name, 0),
                    0u)
              << result.errors;
        } else {
          const ProgramResult result = runProgramIn(folder, c.run.program, c.run.keys, 10);
          EXPECT_EQ(result.exitCode, 0);
          EXPECT_NE(result.output.find(report("Path/File access error", c.run.program)),
                    Bytes::npos)
              << result.output;
        }
        EXPECT_EQ(folderState(folder.path()), before) << "nothing written";
      }
    }
  }
}

TEST(OutputSafety, AFailureBeforeAnyWriteKeepsTheEarlierOutputs) {
  struct Case {
    const char* name;
    const ListingRun& run;
    Bytes listing;
    std::function<void(const fs::path&)> spoil;
    Bytes message;
  } cases[] = {
      {"a folder at the change list", namefitRun, dirListing(30),
       [](const fs::path& f) { fs::create_directory(f / "CHANGE.TMP"); }, "Path/File access error"},
      {"a named pipe at the change list", namefitRun, dirListing(30),
       [](const fs::path& f) { ::mkfifo((f / "CHANGE.TMP").c_str(), 0600); },
       "Path/File access error"},
      {"a folder at the script", namefitRun, dirListing(30),
       [](const fs::path& f) {
         fs::remove(f / "RNAME.SH");
         fs::create_directory(f / "RNAME.SH");
       },
       "Path/File access error"},
      {"a link at the report", namefitRun, dirListing(30),
       [](const fs::path& f) {
         fs::remove(f / "RNAME.TXT");
         fs::create_symlink("nowhere", f / "RNAME.TXT");
       },
       "Path/File access error"},
      {"a folder at the work listing", catformRun, filesListing(30),
       [](const fs::path& f) { fs::create_directory(f / "TEMP.$$$"); }, "Path/File access error"},
      // Its entry line is too long to be read back: the final pass fails
      // before its first line, with the DIR listing open.
      {"an entry line too long to read back", catformTypeThreeRun,
       "BIG.ZIP " + Bytes(32758, 'e') + "\r\n", [](const fs::path&) {}, "Illegal function call"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory folder;
    // The earlier outputs: a complete run's on another listing.
    folder.write(c.run.listingName, listingFor(c.run, 40, "An earlier file "));
    ASSERT_EQ(runProgramIn(folder, c.run.program, c.run.keys).exitCode, 0);
    folder.write(c.run.listingName, c.listing);
    c.spoil(folder.path());
    Folder earlier;  // the outputs that the spoiling left in place
    for (const Bytes& output : c.run.outputs) {
      if (fs::is_regular_file(fs::symlink_status(folder.path() / output))) {
        earlier[output] = folder.read(output);
      }
    }
    const ProgramResult result = runProgramIn(folder, c.run.program, c.run.keys, 20);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find(report(c.message, c.run.program)), Bytes::npos) << result.output;
    for (const auto& [output, bytes] : earlier) {
      SCOPED_TRACE(output);
      EXPECT_EQ(folder.read(output), bytes) << "the earlier output as it was";
    }
    EXPECT_TRUE(replacementsIn(folder.path()).empty());
  }
}

TEST(OutputSafety, AKillLeavesEachOutputAsItWasOrWhole) {
  struct Case {
    const ListingRun& run;
    int lines;
  } cases[] = {{catformRun, 300000}, {namefitRun, 150000}};
  std::mt19937 random(20261221);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.run.program);
    const Bytes listing = listingFor(c.run, c.lines);
    const Folder complete = loneRun(c.run, listing);
    ScratchDirectory folder;
    folder.write(c.run.listingName, listingFor(c.run, 40, "An earlier file "));
    ASSERT_EQ(runProgramIn(folder, c.run.program, c.run.keys).exitCode, 0);
    Folder earlier;
    for (const Bytes& output : c.run.outputs) earlier[output] = folder.read(output);
    folder.write(c.run.listingName, listing);
    // The kills fall at random points of the run's writing: once the files
    // it is writing hold a random share of what a whole run writes (its
    // outputs and its work file, about as large as its first output).
    std::uintmax_t total = 0;
    for (const Bytes& output : c.run.outputs) total += complete.at(output).size();
    total += complete.at(c.run.outputs[0]).size();
    std::uniform_real_distribution<double> share(0.0, 1.0);
    int killed = 0;
    const int trials = 30;
    for (int trial = 0; trial < trials; ++trial) {
      for (const char* work : {"TEMP.$$$", "CHANGE.TMP"}) fs::remove(folder.path() / work);
      RunningProgram running(folder.path(), c.run.program, c.run.keys);
      const Bytes own = "." + std::to_string(running.processId()) + ".";
      auto writtenSoFar = [&] {
        std::uintmax_t sum = 0;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
          const Bytes name = entry.path().filename().string();
          std::error_code gone;
          if ((name.starts_with(".~") && name.find(own) != Bytes::npos) || name == "TEMP.$$$" ||
              name == "CHANGE.TMP") {
            const std::uintmax_t size = fs::file_size(entry.path(), gone);
            if (!gone) sum += size;
          }
        }
        return sum;
      };
      const auto target = static_cast<std::uintmax_t>(share(random) * static_cast<double>(total));
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      bool ended = false;  // by itself, before its share was written
      while (!ended && writtenSoFar() < target && std::chrono::steady_clock::now() < deadline) {
        // A millisecond's wait for its end between two looks.
        const ProgramResult early = running.wait(1);
        ended = early.exitCode != -1 || early.endSignal != 0;
      }
      // Only a process not yet waited for is still ours to signal.
      if (!ended) ::kill(running.processId(), SIGKILL);
      const ProgramResult result = running.wait(30000);
      if (result.endSignal == SIGKILL) ++killed;
      for (const Bytes& output : c.run.outputs) {
        SCOPED_TRACE(output + ", trial " + std::to_string(trial));
        const Bytes left = folder.read(output);
        const bool asItWas = left == earlier.at(output);
        const bool asWhole = left == complete.at(output);
        EXPECT_TRUE(asItWas || asWhole) << left.size() << " bytes, neither earlier nor whole";
      }
      EXPECT_EQ(folder.read(c.run.listingName), listing);
      // The next run takes the earlier outputs back, as another operator's
      // earlier run would have left them.
      for (const auto& [output, bytes] : earlier) folder.write(output, bytes);
    }
    EXPECT_GT(killed, trials / 2) << "most kills fell within a run";
    // A run to its end in the folder removes what the killed runs left.
    ASSERT_EQ(runProgramIn(folder, c.run.program, c.run.keys).exitCode, 0);
    EXPECT_TRUE(replacementsIn(folder.path()).empty());
    for (const Bytes& output : c.run.outputs) EXPECT_EQ(folder.read(output), complete.at(output));
  }
}

TEST(OutputSafety, AReplacedOutputKeepsItsOwnerGroupAndPermissions) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  // Another user's files, as a board that runs as its own user keeps them.
  const uid_t owner = 65534;
  const gid_t group = 65534;
  struct Case {
    const ListingRun& run;
    mode_t mode;
  } cases[] = {{catformRun, 0640}, {namefitRun, 0604}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.run.program);
    ScratchDirectory folder;
    folder.write(c.run.listingName, listingFor(c.run, 40, "An earlier file "));
    ASSERT_EQ(runProgramIn(folder, c.run.program, c.run.keys).exitCode, 0);
    std::map<Bytes, ino_t> earlier;  // each output's inode: a replacement has another
    for (const Bytes& output : c.run.outputs) {
      const fs::path path = folder.path() / output;
      struct stat status {};
      ASSERT_EQ(::lstat(path.c_str(), &status), 0);
      earlier[output] = status.st_ino;
      ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << output;
      ASSERT_EQ(::chmod(path.c_str(), c.mode), 0) << output;
    }
    folder.write(c.run.listingName, listingFor(c.run, 50, "A new file "));
    for (const bool commandLine : {false, true}) {
      SCOPED_TRACE(commandLine ? "command line" : "dialogue");
      const ProgramResult result =
          commandLine
              ? RunningProgram(folder.path(), c.run.program, "", c.run.arguments).wait(30000)
              : runProgramIn(folder, c.run.program, c.run.keys);
      ASSERT_EQ(result.exitCode, 0) << result.output;
      for (const Bytes& output : c.run.outputs) {
        SCOPED_TRACE(output);
        struct stat status {};
        ASSERT_EQ(::lstat((folder.path() / output).c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, owner);
        EXPECT_EQ(status.st_gid, group);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        EXPECT_NE(status.st_ino, earlier.at(output)) << "replaced, not written through";
        earlier[output] = status.st_ino;
      }
    }
  }
}

TEST(OutputSafety, AListingCutWhileNamefitReadsItAgainFailsBeforeTheBatch) {
  // Cut between the two passes: the second finds the listing's end early
  // and the run fails there.
  const int lines = 20000;
  const Bytes listing = dirListing(lines);
  for (const bool commandLine : {false, true}) {
    SCOPED_TRACE(commandLine ? "command line" : "dialogue");
    ScratchDirectory folder;
    folder.write("LIST.DIR", listing);
    // Held as it makes the converted listing's file, which it does once
    // the first pass has read the whole listing and before the second.
    OpeningHold hold(folder.path(),
                     [](const std::string& name) { return name.starts_with(".~LIST.NEW."); });
    if (!hold.ok()) GTEST_SKIP() << hold.why();
    RunningProgram running(folder.path(), "namefit", commandLine ? "" : "LIST.DIR\r",
                           commandLine ? std::vector<Bytes>{"LIST.DIR"} : std::vector<Bytes>{});
    pid_t opener = 0;
    ASSERT_TRUE(
        hold.waitForOpening(&opener, std::chrono::steady_clock::now() + std::chrono::seconds(60)));
    fs::resize_file(folder.path() / "LIST.DIR", 1000);
    hold.release();
    const ProgramResult result = running.wait(30000);
    if (commandLine) {
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_NE(result.errors.find("namefit: LIST.DIR grew shorter while it was read: " +
                                   std::to_string(listing.size()) + " bytes in the first pass"),
                Bytes::npos)
          << result.errors;
    } else {
      EXPECT_EQ(result.exitCode, 0);
      EXPECT_NE(result.output.find(report("Path/File access error", "namefit")), Bytes::npos)
          << result.output;
    }
    for (const char* batch : {"RNAME.BAT", "RNAME.SH", "RNAME.TXT"}) {
      EXPECT_FALSE(folder.has(batch)) << batch << " written";
    }
    EXPECT_TRUE(replacementsIn(folder.path()).empty());
  }
}

TEST(OutputSafety, LinesAddedDuringNamefitsSecondPassAreNotRead) {
  // The listing's names fold to names that lines added later hold as they
  // are: read in the second pass alone, those would name two files alike.
  const int lines = 150000;
  const Bytes listing = dirListing(lines);
  Bytes added;
  for (int i = 0; i < 2000; ++i) {
    const Bytes name = "F_" + std::to_string(100000 + i) + ".ZIP";
    added += name + " " + name + " 'System' added later\r\n";
  }
  ScratchDirectory folder;
  folder.write("LIST.DIR", listing);
  // On a terminal whose output the test holds, the run waits at each frame
  // it draws: it is let on frame by frame until it is in its second pass,
  // where the converted listing is written, and held there while the lines
  // are added.
  RunningProgram running(folder.path(), "namefit", "LIST.DIR\r", {}, RunningScreen::Terminal);
  TerminalHold screen(running.terminalPath());
  screen.hold();
  ASSERT_TRUE(screen.letOnUntil(
      running.processId(), [&] { return replacementHolds(folder.path(), "LIST.NEW", 1); },
      std::chrono::steady_clock::now() + std::chrono::seconds(60)))
      << "not caught in the second pass";
  std::ofstream(folder.path() / "LIST.DIR", std::ios::app | std::ios::binary) << added;
  screen.release();
  EXPECT_EQ(running.wait(60000).exitCode, 0);
  const Bytes converted = folder.read("LIST.NEW");
  std::set<Bytes> names;
  std::size_t count = 0;
  for (std::size_t start = 0; start < converted.size();) {
    const std::size_t end = converted.find("\r\n", start);
    const Bytes line = converted.substr(start, end - start);
    start = end + 2;
    ++count;
    const Bytes name = line.substr(0, line.find(' '));
    EXPECT_TRUE(names.insert(name).second) << name << " twice";
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(count, static_cast<std::size_t>(lines)) << "the lines the first pass read";
}

TEST(OutputSafety, ANamedPipeAsNamefitsListingIsConvertedWhole) {
  const Bytes listing = dirListing(3000);
  const Folder alone = loneRun(namefitRun, listing);
  for (const bool commandLine : {false, true}) {
    SCOPED_TRACE(commandLine ? "command line" : "dialogue");
    ScratchDirectory folder;
    ASSERT_EQ(::mkfifo((folder.path() / "LIST.DIR").c_str(), 0600), 0);
    std::thread writer(
        [&] { std::ofstream(folder.path() / "LIST.DIR", std::ios::binary) << listing; });
    const int status = commandLine ? runCommandIn(folder.path(), "namefit", {"LIST.DIR"}).exitCode
                                   : runProgramIn(folder, "namefit", "LIST.DIR\r").exitCode;
    writer.join();
    EXPECT_EQ(status, 0);
    for (const Bytes& output : namefitRun.outputs) {
      SCOPED_TRACE(output);
      EXPECT_EQ(folder.read(output), alone.at(output));
    }
    EXPECT_TRUE(replacementsIn(folder.path()).empty());
  }
}

}  // namespace
}  // namespace bbs::testing
