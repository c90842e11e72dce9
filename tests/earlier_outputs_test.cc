// Whole-program tests of what a run that ends before its outputs are whole
// leaves of the outputs an earlier run wrote: a stop signal in the middle of
// the work, in the dialogue and from the command line, keeps every earlier
// output byte for byte and leaves nothing written beside it.  The run's
// listing comes through a named pipe that the test holds open, so that the
// signal comes while the program waits for more of it, known to be in the
// middle of its conversion; CATFORM's final pass, which reads a file of its
// own, is caught once its DIR listing has grown beside its name.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/file_events.h"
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

/// The names in the folder of files written beside their names (".~...").
std::vector<Bytes> replacementsIn(const fs::path& folder) {
  std::vector<Bytes> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const Bytes name = entry.path().filename().string();
    if (name.starts_with(".~")) names.push_back(name);
  }
  return names;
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
      const int pipe = ::open(listing.c_str(), O_RDWR);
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
      folder.write(run.listingName, listingFor(run, 400000, "A new file "));
      FolderWatch watch(folder.path());
      auto running = start(run, folder.path());
      // The DIR listing written beside its name has lines: the final pass
      // runs, with the whole conversion in the work listing.
      const auto writingTheDirListing = [&] {
        for (const auto& entry : fs::directory_iterator(folder.path())) {
          std::error_code gone;
          if (entry.path().filename().string().starts_with(".~NEW.DIR.") &&
              fs::file_size(entry.path(), gone) >= (1u << 20) && !gone) {
            return true;
          }
        }
        return false;
      };
      ASSERT_TRUE(watch.waitUntil(writingTheDirListing,
                                  std::chrono::steady_clock::now() + std::chrono::seconds(60)));
      ::kill(running->processId(), signalNumber);
      const ProgramResult result = running->wait(30000);
      ASSERT_EQ(result.endSignal, signalNumber) << "the run ended before the signal came";
      EXPECT_EQ(folder.read("NEW.DIR"), earlier.at("NEW.DIR")) << "the earlier DIR listing";
      EXPECT_TRUE(replacementsIn(folder.path()).empty()) << "nothing left beside a name";
      EXPECT_GT(fs::file_size(folder.path() / "TEMP.$$$"), 1u << 20) << "the work listing stays";
    }
  }
}

}  // namespace
}  // namespace bbs::testing
