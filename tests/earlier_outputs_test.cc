// Whole-program tests of what a run that ends before its outputs are whole
// leaves of the outputs an earlier run wrote: a stop signal in the middle of
// the work, in the dialogue and from the command line, keeps every earlier
// output byte for byte and leaves nothing written beside it.  The run's
// listing comes through a named pipe that the test holds open, so that the
// signal comes while the program waits for more of it, known to be in the
// middle of its conversion; CATFORM's final pass, which reads a file of its
// own, is held by the kernel at its opening of the work listing.  NAMEFIT's
// outputs change together: a SIGKILL at any moment of a run leaves the
// earlier set or the new one, and a set that a kill between the renames
// left mixed is named by the next run on the command line.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/file_events.h"
#include "tests/support/opening_hold.h"
#include "tests/support/process_state.h"
#include "tests/support/program_run.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

/// A FILES.BBS listing of `lines` entries of type 1.
Bytes filesListing(int lines, const Bytes& tag) {
  Bytes listing;
  for (int i = 0; i < lines; ++i) {
    listing += "F" + std::to_string(1000000 + i) + ".ZIP " + tag + std::to_string(i) + "\r\n";
  }
  return listing;
}

/// A DIR listing of `lines` entries whose names the fold changes.
Bytes dirListing(int lines, const Bytes& tag) {
  Bytes listing;
  for (int i = 0; i < lines; ++i) {
    const Bytes name = "F~" + std::to_string(100000 + i) + ".ZIP";
    listing += name + " " + name + " 'System' " + tag + std::to_string(i) + "\r\n";
  }
  return listing;
}

/// One program, and how a run of it is started.
struct ProgramRun {
  const char* name;
  Bytes program;
  Bytes listingName;
  Bytes keys;                    // the dialogue's replies; empty for the command line
  std::vector<Bytes> arguments;  // the command line's
  std::vector<Bytes> outputs;    // what an earlier run left that must stay
  Bytes listingKind;             // "files" or "dir"
};

// clang-format off
const ProgramRun kRuns[] = {
    {"catform, dialogue", "catform", "LIST.BBS", "LIST.BBS\r1\r", {}, {"NEW.DIR"}, "files"},
    {"catform, command line", "catform", "LIST.BBS", "", {"-t", "1", "LIST.BBS"}, {"NEW.DIR"},
     "files"},
    {"namefit, dialogue", "namefit", "LIST.DIR", "LIST.DIR\r", {},
     {"LIST.NEW", "RNAME.BAT", "RNAME.SH", "RNAME.TXT"}, "dir"},
    {"namefit, command line", "namefit", "LIST.DIR", "", {"LIST.DIR"},
     {"LIST.NEW", "RNAME.BAT", "RNAME.SH", "RNAME.TXT"}, "dir"},
};
// clang-format on

Bytes listingFor(const ProgramRun& run, int lines, const Bytes& tag) {
  return run.listingKind == "files" ? filesListing(lines, tag) : dirListing(lines, tag);
}

/// Starts the run in the folder, from the dialogue or the command line.
std::unique_ptr<RunningProgram> start(const ProgramRun& run, const fs::path& folder) {
  if (run.keys.empty()) {
    return std::make_unique<RunningProgram>(folder, run.program, "", run.arguments);
  }
  return std::make_unique<RunningProgram>(folder, run.program, run.keys);
}

/// Leaves an earlier run's outputs in the folder; what they hold, by name.
std::map<Bytes, Bytes> earlierOutputs(const ProgramRun& run, const ScratchDirectory& folder) {
  folder.write(run.listingName, listingFor(run, 40, "An earlier file "));
  auto earlier = start(run, folder.path());
  const ProgramResult result = earlier->wait(30000);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  std::map<Bytes, Bytes> outputs;
  for (const Bytes& output : run.outputs) outputs[output] = folder.read(output);
  fs::remove(folder.path() / run.listingName);
  return outputs;
}

const int kStopSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};

TEST(EarlierOutputs, AStopDuringTheConversionKeepsEveryEarlierOutput) {
  for (const ProgramRun& run : kRuns) {
    for (const int signalNumber : kStopSignals) {
      SCOPED_TRACE(Bytes(run.name) + ", signal " + std::to_string(signalNumber));
      ScratchDirectory folder;
      const std::map<Bytes, Bytes> earlier = earlierOutputs(run, folder);
      const fs::path listing = folder.path() / run.listingName;
      ASSERT_EQ(::mkfifo(listing.c_str(), 0644), 0);
      // Both ends at once, so that neither this open nor the program's waits.
      const int pipe = ::open(listing.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(pipe, 0);
      auto running = start(run, folder.path());
      const Bytes part = listingFor(run, 2000, "A new file ");
      ASSERT_EQ(::write(pipe, part.data(), part.size()), static_cast<ssize_t>(part.size()));
      ASSERT_TRUE(waitUntilWaitingForMore(running->processId(), pipe));
      ::kill(running->processId(), signalNumber);
      const ProgramResult result = running->wait(30000);
      ::close(pipe);
      EXPECT_EQ(result.endSignal, signalNumber) << result.output;
      for (const auto& [output, bytes] : earlier) {
        SCOPED_TRACE(output);
        EXPECT_EQ(folder.read(output), bytes) << "the earlier output byte for byte";
      }
      EXPECT_TRUE(replacementsIn(folder.path()).empty()) << "nothing left beside a name";
      if (run.program == "catform") {
        const Bytes work = folder.read("TEMP.$$$");
        std::size_t lines = 0;
        for (std::size_t at = work.find("\r\n"); at != Bytes::npos;
             at = work.find("\r\n", at + 2)) {
          ++lines;
        }
        EXPECT_EQ(lines, 2000u) << "the work listing keeps every line converted";
      }
    }
  }
}

TEST(EarlierOutputs, AStopDuringCatformsFinalPassKeepsTheEarlierDirListing) {
  for (const ProgramRun& run : kRuns) {
    if (run.program != "catform") continue;
    for (const int signalNumber : kStopSignals) {
      SCOPED_TRACE(Bytes(run.name) + ", signal " + std::to_string(signalNumber));
      ScratchDirectory folder;
      const std::map<Bytes, Bytes> earlier = earlierOutputs(run, folder);
      const int lines = 20000;
      folder.write(run.listingName, listingFor(run, lines, "A new file "));
      ASSERT_FALSE(fs::exists(folder.path() / "TEMP.$$$"));
      // The work listing's first opening makes it; the second, the final
      // pass's, is held: the whole conversion is in the work listing, and
      // the DIR listing is yet to be made.
      OpeningHold hold(folder.path(), "TEMP.$$$", 1);
      if (!hold.ok()) GTEST_SKIP() << hold.why();
      auto running = start(run, folder.path());
      pid_t opener = 0;
      ASSERT_TRUE(hold.waitForOpening(&opener,
                                      std::chrono::steady_clock::now() + std::chrono::seconds(60)));
      EXPECT_EQ(opener, running->processId());
      ::kill(running->processId(), signalNumber);
      hold.release();
      const ProgramResult result = running->wait(30000);
      ASSERT_EQ(result.endSignal, signalNumber) << "the run ended before the signal came";
      EXPECT_EQ(folder.read("NEW.DIR"), earlier.at("NEW.DIR")) << "the earlier DIR listing";
      EXPECT_TRUE(replacementsIn(folder.path()).empty()) << "nothing left beside a name";
      const Bytes work = folder.read("TEMP.$$$");
      EXPECT_EQ(std::count(work.begin(), work.end(), '\n'), lines) << "the work listing stays";
    }
  }
}

/// What the folder holds of the outputs, by name; "" for a missing one.
std::map<Bytes, Bytes> outputsIn(const ProgramRun& run, const fs::path& folder) {
  std::map<Bytes, Bytes> outputs;
  for (const Bytes& output : run.outputs) outputs[output] = fileBytes(folder / output);
  return outputs;
}

/// True when a file whose name starts so is in the folder.
bool holdsFileStarting(const fs::path& folder, const Bytes& start) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(start)) return true;
  }
  return false;
}

/// The process id of a process that has ended.
pid_t endedProcess() {
  ChildStart start;
  start.work = [] { return 0; };
  ChildProcess ended(start);
  EXPECT_TRUE(ended.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
  return ended.processId();
}

TEST(EarlierOutputs, ASigkillAtAnyMomentOfNamefitLeavesOneSetOfOutputs) {
  // The listing comes through a named pipe from a writer of its own; each
  // moment is an event: the first pass waiting for more, or a file coming
  // into the folder as the run writes its outputs and puts them in place.
  const Bytes listing = dirListing(150000, "A new file ");
  struct Moment {
    const char* name;
    std::function<bool(const fs::path&)> reached;  // looked at on each change in the folder
  };
  const auto starting = [](const char* start) {
    return [start](const fs::path& folder) { return holdsFileStarting(folder, start); };
  };
  const Moment moments[] = {
      {"the first pass waiting for more", nullptr},
      {"the converted listing begun", starting(".~LIST.NEW.")},
      {"the batch begun", starting(".~RNAME.BAT.")},
      {"the script begun", starting(".~RNAME.SH.")},
      {"the report begun", starting(".~RNAME.TXT.")},
      {"the outputs being put in place", starting(".~~commit.")},
      {"the converted listing in place", [](const fs::path&) { return false; }},
  };
  for (const ProgramRun& run : kRuns) {
    if (run.program != "namefit") continue;
    std::map<Bytes, Bytes> complete;
    {
      ScratchDirectory alone;
      alone.write(run.listingName, listing);
      ASSERT_EQ(start(run, alone.path())->wait(60000).exitCode, 0);
      complete = outputsIn(run, alone.path());
    }
    for (const Moment& moment : moments) {
      SCOPED_TRACE(Bytes(run.name) + ", killed at " + moment.name);
      ScratchDirectory folder;
      const std::map<Bytes, Bytes> earlier = earlierOutputs(run, folder);
      const fs::path fifo = folder.path() / run.listingName;
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
      FolderWatch watch(folder.path());
      auto running = start(run, folder.path());
      if (moment.reached == nullptr) {
        const int pipe = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(pipe, 0);
        ASSERT_EQ(::write(pipe, listing.data(), 60000), 60000);
        ASSERT_TRUE(waitUntilWaitingForMore(running->processId(), pipe));
        ::kill(running->processId(), SIGKILL);
        running->wait(30000);
        ::close(pipe);
      } else {
        ChildStart writing;
        writing.work = [&fifo, &listing] {
          const int pipe = ::open(fifo.c_str(), O_WRONLY);
          if (pipe < 0) return 1;
          for (std::size_t at = 0; at < listing.size();) {
            const ssize_t count = ::write(pipe, listing.data() + at, listing.size() - at);
            if (count <= 0) return 1;
            at += static_cast<std::size_t>(count);
          }
          return 0;
        };
        ChildProcess writer(writing);
        const fs::path here = folder.path();
        struct stat status {};
        ::stat((here / "LIST.NEW").c_str(), &status);
        const ino_t earlierListing = status.st_ino;
        // A file that comes and goes fast may be gone when the folder is
        // looked at: the converted listing in place means the moment has
        // passed, and the kill comes at once.
        const auto passed = [&] {
          struct stat now {};
          return ::stat((here / "LIST.NEW").c_str(), &now) == 0 && now.st_ino != earlierListing;
        };
        watch.waitUntil([&] { return moment.reached(here) || passed(); },
                        std::chrono::steady_clock::now() + std::chrono::seconds(60));
        ::kill(running->processId(), SIGKILL);
        running->wait(30000);
      }
      const std::map<Bytes, Bytes> left = outputsIn(run, folder.path());
      // The next run, from the command line on the earlier listing, says
      // whether the kill left the set mixed.
      fs::remove(fifo);
      folder.write(run.listingName, listingFor(run, 40, "An earlier file "));
      RunningProgram next(folder.path(), "namefit", "", {run.listingName});
      const ProgramResult told = next.wait(30000);
      EXPECT_EQ(told.exitCode, 0) << told.errors;
      const bool warned = told.errors.find(
                              "namefit: warning: an earlier run was stopped while "
                              "it put its outputs in place") != Bytes::npos;
      if (left == earlier || left == complete) {
        EXPECT_FALSE(warned) << told.errors;
      } else {
        EXPECT_TRUE(warned) << "a mixed set, and no word of it";
        for (const auto& [output, bytes] : left) {
          EXPECT_TRUE(bytes == earlier.at(output) || bytes == complete.at(output))
              << output << ": neither the earlier nor the new one";
        }
      }
      EXPECT_EQ(outputsIn(run, folder.path()), earlier) << "the next run's outputs";
      EXPECT_TRUE(replacementsIn(folder.path()).empty()) << "nothing left beside a name";
    }
  }
}

TEST(EarlierOutputs, ARunKilledBetweenItsRenamesIsNamedOnTheCommandLineAlone) {
  // What a kill between the renames leaves: LIST.NEW put in place, the
  // note naming it and RNAME.BAT, whose replacement never took its name.
  const ProgramRun& dialogue = kRuns[2];
  const ProgramRun& commandLine = kRuns[3];
  const pid_t gone = endedProcess();
  auto plantNote = [&](const ScratchDirectory& folder) {
    struct stat status {};
    ASSERT_EQ(::stat((folder.path() / "LIST.NEW").c_str(), &status), 0);
    const Bytes here = folder.path().string();
    folder.write(".~~commit." + std::to_string(gone) + ".0a1b2c.new",
                 std::to_string(status.st_ino) + "\t" + here + "/.~LIST.NEW.1.000000.new\t" + here +
                     "/LIST.NEW\n" + "1\t" + here + "/.~RNAME.BAT.1.000000.new\t" + here +
                     "/RNAME.BAT\n");
  };
  ScratchDirectory plain;
  const std::map<Bytes, Bytes> outputs = earlierOutputs(dialogue, plain);
  plain.write(dialogue.listingName, listingFor(dialogue, 40, "An earlier file "));
  const ProgramResult screen = start(dialogue, plain.path())->wait(30000);

  ScratchDirectory folder;
  earlierOutputs(dialogue, folder);
  folder.write(dialogue.listingName, listingFor(dialogue, 40, "An earlier file "));
  plantNote(folder);
  const ProgramResult told = start(commandLine, folder.path())->wait(30000);
  EXPECT_EQ(told.exitCode, 0);
  EXPECT_EQ(told.errors,
            "namefit: warning: an earlier run was stopped while it put its outputs in place: "
            "LIST.NEW is from that run, RNAME.BAT is from the run before it\n");
  EXPECT_TRUE(replacementsIn(folder.path()).empty()) << "the note is gone";

  plantNote(folder);
  const ProgramResult shown = start(dialogue, folder.path())->wait(30000);
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_EQ(shown.output, screen.output) << "the dialogue's screen as ever";
  EXPECT_EQ(shown.errors, "");
  EXPECT_TRUE(replacementsIn(folder.path()).empty()) << "the note is gone";
  EXPECT_EQ(outputsIn(dialogue, folder.path()), outputs);
}

TEST(EarlierOutputs, AnOutputFolderSwappedForALinkDuringARunTakesNoWrite) {
  // The run reads its listing through a named pipe and writes in the
  // folder O; while it waits for more, O is moved away and a link to the
  // folder E put in its place.  Every file the run makes after that lands
  // in the folder it locked, now named O.MOVED; E stays empty.
  struct Case {
    const char* name;
    Bytes program;
    std::vector<Bytes> arguments;
    std::vector<Bytes> outputs;
    Bytes listingKind;
  } cases[] = {
      {"catform", "catform", {"-o", "O", "-t", "1", "LIST.BBS"}, {"NEW.DIR"}, "files"},
      {"namefit",
       "namefit",
       {"-o", "O", "LIST.DIR"},
       {"LIST.NEW", "RNAME.BAT", "RNAME.SH", "RNAME.TXT"},
       "dir"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory folder;
    fs::create_directory(folder.path() / "O");
    fs::create_directory(folder.path() / "E");
    const Bytes listingName = c.arguments.back();
    const fs::path fifo = folder.path() / listingName;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const int pipe = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    const Bytes listing =
        c.listingKind == "files" ? filesListing(3000, "A file ") : dirListing(3000, "A file ");
    RunningProgram running(folder.path(), c.program, "", c.arguments);
    const std::size_t half = listing.find("\r\n", listing.size() / 2) + 2;
    ASSERT_EQ(::write(pipe, listing.data(), half), static_cast<ssize_t>(half));
    ASSERT_TRUE(waitUntilWaitingForMore(running.processId(), pipe));
    fs::rename(folder.path() / "O", folder.path() / "O.MOVED");
    fs::create_directory_symlink("E", folder.path() / "O");
    ASSERT_EQ(::write(pipe, listing.data() + half, listing.size() - half),
              static_cast<ssize_t>(listing.size() - half));
    ::close(pipe);
    const ProgramResult result = running.wait(30000);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_TRUE(fs::is_empty(folder.path() / "E")) << "a write landed outside the locked folder";
    for (const Bytes& output : c.outputs) {
      EXPECT_TRUE(fs::exists(folder.path() / "O.MOVED" / output)) << output;
    }
    EXPECT_TRUE(replacementsIn(folder.path() / "O.MOVED").empty());
  }
}

}  // namespace
}  // namespace bbs::testing
