// The world around a run, checked rather than assumed: a working folder
// that is gone, standard streams closed at the start, a listing read
// through a pipe or a named pipe, a device named as the listing, a folder
// for temporary files that is not there, and a kill while standard input
// is copied.  Each run either does its work or fails before it makes any
// file; none writes into a folder the user did not name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/command_run.h"
#include "tests/support/lines.h"
#include "tests/support/process_state.h"
#include "tests/support/program_run.h"
#include "tests/support/sanitizer_report.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

const std::string crlf = "\r\n";

/// A small FILES.BBS listing of type 1, with CR LF.
std::string filesBbs() {
  return "FOO.ZIP   1234  01-02-93  foo" + crlf + std::string(31, ' ') + "| more" + crlf +
         "A~B.ZIP 12 01-02-93 x" + crlf + "C.ZIP 3 01-02-93 y" + crlf;
}

/// A DIR listing for NAMEFIT, with CR LF.
std::string dirListing() { return "A~B.ZIP  A~B.ZIP 'x'" + crlf + "C.TXT  C.TXT 'y'" + crlf; }

/// The names the programs write, none of which may appear in "/".
const char* const kOutputNames[] = {"TEMP.$$$",  "NEW.DIR",    "RNAME.BAT", "RNAME.SH",
                                    "RNAME.TXT", "RNAME.UNDO", "CHANGE.TMP"};

/// Which of the programs' output names the root holds.
std::set<std::string> outputsInRoot() {
  std::set<std::string> found;
  for (const char* name : kOutputNames) {
    if (fs::exists(fs::path("/") / name)) found.insert(name);
  }
  return found;
}

/// The entries of /dev itself.
std::set<std::string> entriesOfDev() {
  std::set<std::string> entries;
  for (const auto& entry : fs::directory_iterator("/dev")) {
    entries.insert(entry.path().filename().string());
  }
  return entries;
}

/// Runs the child with the sanitizers' settings and waits for its end.
ChildRun runProgramChild(ChildStart start, const std::string& program) {
  SanitizerReports reports(program);
  const std::vector<std::string> settings = reports.settings();
  start.settings.insert(start.settings.end(), settings.begin(), settings.end());
  ChildRun run = runChild(start, std::chrono::seconds(60));
  reports.check();
  return run;
}

// ---------------------------------------------------------------------------
// A working folder that is gone: the command line says so with status 1,
// the dialogue gives the "Path not found" report; neither makes any file,
// here, in "/" or beside the listing.

TEST(CommandLineSurroundings, AWorkingFolderThatIsGoneIsAFailureBeforeAnyFile) {
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;  // the listing, absolute, follows
    const char* listingName;
    std::string listing;
    std::string keys;  // for the dialogue, the listing's path follows first
    std::string errors;
  } cases[] = {
      // clang-format off
      {"catform, command line", "catform", {"-t", "1"}, "L.BBS", filesBbs(), "",
       "catform: Path not found: the current folder (No such file or directory)\n"},
      {"namefit, command line", "namefit", {}, "L.DIR", dirListing(), "",
       "namefit: Path not found: the current folder (No such file or directory)\n"},
      {"namefit, command line -o", "namefit", {"-o", "out"}, "L.DIR", dirListing(), "",
       "namefit: Path not found: the current folder (No such file or directory)\n"},
      {"catform, dialogue", "catform", {}, "L.BBS", filesBbs(), "\r1\r", ""},
      {"namefit, dialogue", "namefit", {}, "L.DIR", dirListing(), "\r", ""},
      // clang-format on
  };
  const std::set<std::string> rootBefore = outputsInRoot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    putFiles(directory.path(), {{std::string("data/") + c.listingName, c.listing}});
    fs::create_directory(directory.path() / "gone");
    fs::create_directory(directory.path() / "out");
    const std::string listing = (directory.path() / "data" / c.listingName).string();
    const bool dialogue = c.arguments.empty() && !c.keys.empty();
    ChildStart start;
    // The shell leaves its folder and removes it, then becomes the program.
    start.arguments = {"sh", "-c", "cd gone && rmdir ../gone && exec \"$@\"", "sh",
                       programPath(c.program)};
    if (!dialogue) {
      start.arguments.insert(start.arguments.end(), c.arguments.begin(), c.arguments.end());
      start.arguments.push_back(listing);
    }
    start.folder = directory.path();
    start.input = ChildStream::Bytes;
    start.inputBytes = dialogue ? listing + c.keys : "";
    start.output = ChildStream::File;
    start.errors = ChildStream::File;
    const ChildRun run = runProgramChild(start, c.program);
    if (dialogue) {
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_NE(run.output.find("Path not found in module "), std::string::npos) << run.output;
      EXPECT_EQ(run.errors, "");
    } else {
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.errors, c.errors);
      EXPECT_EQ(run.output, "");
    }
    EXPECT_EQ(filesUnder(directory.path()),
              (Files{{std::string("data/") + c.listingName, c.listing}}))
        << "nothing made beside the listing or in the output folder";
    EXPECT_FALSE(fs::exists(directory.path() / "gone"));
  }
  EXPECT_EQ(outputsInRoot(), rootBefore) << "nothing made in /";
}

// ---------------------------------------------------------------------------
// A standard stream closed at the start: standard input "-" is refused
// before any file is touched; a summary or a warning that goes to a closed
// stream is lost, and the status says so.  The outputs of an earlier run
// stay byte for byte (a run that does its work writes them again alike).

TEST(CommandLineSurroundings, ClosedStandardStreamsGiveStatusOneAndKeepEarlierOutputs) {
  const std::string lineFeedListing = withLineFeeds(filesBbs());
  const std::string lineFeedDir = withLineFeeds(dirListing());
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    const char* listingName;
    std::string listing;
    ChildStream input, output, errors;
    std::string errorsSeen;  // what reaches standard error, when it is open
  } cases[] = {
      // clang-format off
      {"catform - <&-", "catform", {"-t", "1", "-"}, "L.BBS", filesBbs(),
       ChildStream::Closed, ChildStream::File, ChildStream::File,
       "catform: standard input could not be read: Bad file descriptor\n"},
      {"namefit --name - <&-", "namefit", {"--name=L.DIR", "-"}, "L.DIR", dirListing(),
       ChildStream::Closed, ChildStream::File, ChildStream::File,
       "namefit: standard input could not be read: Bad file descriptor\n"},
      {"catform >&-", "catform", {"-t", "1", "L.BBS"}, "L.BBS", filesBbs(),
       ChildStream::Nothing, ChildStream::Closed, ChildStream::File,
       "catform: the summary could not be written: Bad file descriptor\n"},
      {"namefit >&-", "namefit", {"L.DIR"}, "L.DIR", dirListing(),
       ChildStream::Nothing, ChildStream::Closed, ChildStream::File,
       "namefit: the summary could not be written: Bad file descriptor\n"},
      {"catform 2>&-, the warning lost", "catform", {"-t", "1", "L.BBS"}, "L.BBS", lineFeedListing,
       ChildStream::Nothing, ChildStream::File, ChildStream::Closed, ""},
      {"namefit 2>&-, the warning lost", "namefit", {"L.DIR"}, "L.DIR", lineFeedDir,
       ChildStream::Nothing, ChildStream::File, ChildStream::Closed, ""},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    putFiles(directory.path(), {{c.listingName, c.listing}});
    // The earlier outputs: a run on the named listing, every stream open.
    std::vector<std::string> earlier = {programPath(c.program)};
    if (std::string(c.program) == "catform") earlier.insert(earlier.end(), {"-t", "1"});
    earlier.push_back(c.listingName);
    ChildStart first;
    first.arguments = earlier;
    first.folder = directory.path();
    first.output = ChildStream::File;
    first.errors = ChildStream::File;
    ASSERT_EQ(runProgramChild(first, c.program).exitCode, 0);
    const Files before = filesUnder(directory.path());
    ASSERT_GT(before.size(), 1u);

    ChildStart start;
    start.arguments = {programPath(c.program)};
    start.arguments.insert(start.arguments.end(), c.arguments.begin(), c.arguments.end());
    start.folder = directory.path();
    start.input = c.input;
    start.output = c.output;
    start.errors = c.errors;
    const ChildRun run = runProgramChild(start, c.program);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, c.errorsSeen);
    EXPECT_EQ(filesUnder(directory.path()), before);
  }
}

// ---------------------------------------------------------------------------
// Lines that end in a line feed alone, read through a named pipe or a pipe
// named by a path (as a shell's <(...) gives): warned of at the end, and
// with --lf the files of the CR LF listing.

/// A run on the listing at `listingArgument`, its bytes fed by the test
/// through a named pipe when `fifo`, else through a pipe on standard input
/// that the path /dev/fd/0 names; its status, errors and files (the pipe
/// left out).
struct PipedRun {
  int exitCode = -1;
  std::string errors;
  Files files;
};

PipedRun pipedRun(const std::string& program, std::vector<std::string> arguments,
                  const std::string& bytes, bool fifo) {
  ScratchDirectory directory;
  fs::create_directory(directory.path() / "out");
  PipedRun result;
  ChildStart start;
  start.arguments = {programPath(program)};
  start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
  start.folder = directory.path();
  start.output = ChildStream::Nothing;
  start.errors = ChildStream::File;
  int pipe = -1;
  if (fifo) {
    const fs::path path = directory.path() / "LIST.IN";
    EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
    // Both ends at once: neither this open nor the program's waits, and
    // what is written stays in the pipe however often the program opens it.
    pipe = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(pipe, 0);
    start.arguments.push_back("LIST.IN");
  } else {
    start.input = ChildStream::Held;
    start.arguments.push_back("/dev/fd/0");
  }
  SanitizerReports reports(program);
  start.settings = reports.settings();
  ChildProcess child(start);
  EXPECT_TRUE(child.started());
  if (fifo) {
    EXPECT_EQ(::write(pipe, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // Closed once the program has read all and waits for more: the end.
    EXPECT_TRUE(waitUntilWaitingForMore(child.processId(), pipe));
    ::close(pipe);
  } else {
    EXPECT_TRUE(child.sendInput(bytes));
    child.closeInput();
  }
  EXPECT_TRUE(child.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
  reports.check();
  result.exitCode = child.exitCode();
  result.errors = child.errors();
  // The named pipe goes before the files are read: reading it would wait.
  fs::remove(directory.path() / "LIST.IN");
  result.files = filesUnder(directory.path());
  return result;
}

TEST(CommandLineSurroundings, LineFeedsAloneThroughPipesAreWarnedOfAtTheEnd) {
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> options;
    std::string listing;  // with CR LF
    bool fifo;
    const char* shown;
  } cases[] = {
      // clang-format off
      {"catform, named pipe", "catform", {"-t", "1"}, filesBbs(), true, "LIST.IN"},
      {"catform, pipe", "catform", {"-t", "1"}, filesBbs(), false, "/dev/fd/0"},
      {"namefit, named pipe", "namefit", {"-o", "out"}, dirListing(), true, "LIST.IN"},
      {"namefit, pipe", "namefit", {"-o", "out"}, dirListing(), false, "/dev/fd/0"},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t lines = 0;
    for (char byte : c.listing) lines += byte == '\n';
    const std::string unixListing = withLineFeeds(c.listing);
    const PipedRun warned = pipedRun(c.program, c.options, unixListing, c.fifo);
    EXPECT_EQ(warned.exitCode, 0);
    EXPECT_EQ(warned.errors, std::string(c.program) + ": " + c.shown +
                                 ": lines end in a line feed alone; read with DOS line ends, " +
                                 std::to_string(lines) + " lines became 1 (use --lf)\n");
    std::vector<std::string> withLf = c.options;
    withLf.push_back("--lf");
    const PipedRun lf = pipedRun(c.program, withLf, unixListing, c.fifo);
    const PipedRun crLf = pipedRun(c.program, c.options, c.listing, c.fifo);
    EXPECT_EQ(lf.exitCode, 0);
    EXPECT_EQ(lf.errors, "");
    EXPECT_EQ(crLf.errors, "");
    EXPECT_EQ(lf.files, crLf.files);
  }
}

// A named pipe fed by a writer of its own, which writes the listing once
// and closes: the run opens it once, so that no byte is lost to a reopening
// and no run waits for a writer that has gone; the files are those of the
// same listing in a file.
TEST(CommandLineSurroundings, ANamedPipesOwnWriterIsReadOnceAndWhole) {
  struct Case {
    const char* program;
    std::vector<std::string> options;
    std::string listing;
  } cases[] = {
      {"catform", {"-t", "1"}, filesBbs()},
      {"namefit", {"-o", "out"}, dirListing()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    Files expected;
    {
      ScratchDirectory plain;
      putFiles(plain.path(), {{"LIST.IN", c.listing}, {"out/.keep", ""}});
      std::vector<std::string> arguments = c.options;
      arguments.push_back("LIST.IN");
      ASSERT_EQ(runCommandIn(plain.path(), c.program, arguments).exitCode, 0);
      expected = filesUnder(plain.path());
      expected.erase("LIST.IN");
    }
    ScratchDirectory directory;
    putFiles(directory.path(), {{"out/.keep", ""}});
    const std::string pipe = (directory.path() / "LIST.IN").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    ChildStart feeding;
    const std::string bytes = c.listing;
    feeding.work = [pipe, bytes] {
      const int writing = ::open(pipe.c_str(), O_WRONLY);
      if (writing == -1) return 1;
      const bool whole =
          ::write(writing, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
      ::close(writing);
      return whole ? 0 : 1;
    };
    ChildProcess writer(feeding);
    ASSERT_TRUE(writer.started());
    std::vector<std::string> arguments = c.options;
    arguments.push_back("LIST.IN");
    const CommandResult run = runCommandIn(directory.path(), c.program, arguments);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(writer.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
    EXPECT_EQ(writer.exitCode(), 0) << "the writer wrote it all";
    fs::remove(pipe);
    EXPECT_EQ(filesUnder(directory.path()), expected);
  }
}

// A line feed alone as the listing's last byte joins no lines: the warning
// says what it does (the line keeps it) rather than "2 lines became 2".
TEST(CommandLineSurroundings, ALoneLineFeedAtTheEndIsWarnedOfAsPartOfTheLastLine) {
  struct Case {
    const char* program;
    std::vector<std::string> options;
    std::string listing;
  } cases[] = {
      {"catform", {"-t", "1"}, "A.ZIP 1 01-02-93 x" + crlf + "B.ZIP 2 01-02-93 y\n"},
      {"namefit", {}, "A~B.ZIP  A~B.ZIP 'x'" + crlf + "C.TXT  C.TXT 'y'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const PipedRun run = pipedRun(c.program, c.options, c.listing, true);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, std::string(c.program) +
                              ": LIST.IN: the last line ends in a line feed alone; read with DOS "
                              "line ends, the line feed is part of the line (use --lf)\n");
  }
}

// ---------------------------------------------------------------------------
// A device named as the listing is refused at once, with the way to read
// one; nothing is made here or in /dev.

TEST(CommandLineSurroundings, ADeviceAsTheListingIsRefusedAtOnce) {
  struct Case {
    const char* program;
    std::vector<std::string> options;
    const char* device;
  } cases[] = {
      {"catform", {"-t", "1"}, "/dev/zero"},
      {"catform", {"-t", "1"}, "/dev/null"},
      {"namefit", {}, "/dev/zero"},
      {"namefit", {}, "/dev/null"},
  };
  const std::set<std::string> devicesBefore = entriesOfDev();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.device);
    ScratchDirectory directory;
    // NAMEFIT writes beside its listing: as root a refusal that failed
    // would write in /dev, so root names the device through a link here,
    // beside which any such file would land.
    const bool throughLink = ::geteuid() == 0 && std::string(c.program) == "namefit";
    const std::string listing = throughLink ? "DEVICE.DIR" : c.device;
    if (throughLink) fs::create_symlink(c.device, directory.path() / listing);
    std::vector<std::string> arguments = c.options;
    arguments.push_back(listing);
    // Its end is the event waited for: a run that read the device would
    // never end.
    const CommandResult run = runCommandIn(directory.path(), c.program, arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, std::string(c.program) + ": Path/File access error: " + listing +
                              " (a device; give '-' to read it on standard input)\n");
    EXPECT_EQ(run.output, "");
    // The link goes before the files are read: reading it would not end.
    if (throughLink) fs::remove(directory.path() / listing);
    EXPECT_EQ(filesUnder(directory.path()), Files{});
  }
  EXPECT_EQ(entriesOfDev(), devicesBefore) << "nothing made in /dev";
}

// ---------------------------------------------------------------------------
// Standard input's copy: a folder for temporary files that is not there is
// named in the failure (a kill while the copy is made leaves nothing in it:
// command_line_streams_test.cc).

TEST(CommandLineSurroundings, AMissingTemporaryFolderIsNamed) {
  for (const char* program : {"catform", "namefit"}) {
    SCOPED_TRACE(program);
    ScratchDirectory directory;
    const std::string missing = (directory.path() / "no such folder").string();
    ChildStart start;
    start.arguments = {programPath(program)};
    if (std::string(program) == "catform") start.arguments.insert(start.arguments.end(), {"-t1"});
    start.arguments.push_back("-");
    start.settings = {"TMPDIR=" + missing};
    start.folder = directory.path();
    start.input = ChildStream::Bytes;
    start.inputBytes = std::string(program) == "catform" ? filesBbs() : dirListing();
    start.output = ChildStream::File;
    start.errors = ChildStream::File;
    const ChildRun run = runProgramChild(start, program);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, std::string(program) + ": standard input could not be copied into " +
                              missing +
                              " (the folder for temporary files, $TMPDIR): No such file or "
                              "directory\n");
    EXPECT_TRUE(filesUnder(directory.path()).empty());
  }
}

// ---------------------------------------------------------------------------
// Names in the summary and the messages, as the user finds and reads them:
// under -o both programs name their output with the folder; a line feed in
// a name is escaped, so that each message stays one line; a name with a
// blank at an end is quoted; a folder held by another run is named tidied.

TEST(CommandLineSurroundings, NamesInMessagesAreOneLineAndAsTheUserFindsThem) {
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    Files files;         // put in the folder first
    std::string output;  // standard output, from its start
    std::string errors;  // standard error, "<here>" for the folder
    int exitCode;
  } cases[] = {
      // clang-format off
      {"catform -o: the folder named", "catform", {"-t", "1", "-o", "out", "L.BBS"},
       {{"L.BBS", filesBbs()}, {"out/.keep", ""}}, "out/NEW.DIR: 3 entries, 1 extended line\n", "",
       0},
      {"namefit -o: the folder named", "namefit", {"-o", "out/", "L.DIR"},
       {{"L.DIR", dirListing()}, {"out/.keep", ""}}, "out/L.NEW: 2 lines, ", "", 0},
      {"a line feed in the converted listing's name", "namefit", {"a\nb.DIR"},
       {{"a\nb.DIR", dirListing()}}, "A\\nB.NEW: 2 lines, ", "", 0},
      {"a line feed in a missing listing's name", "catform", {"-t", "1", "no\nne.BBS"}, {}, "",
       "catform: File not found: no\\nne.BBS (in <here>)\n", 1},
      {"a blank listing name quoted", "catform", {"-t", "1", " "}, {}, "",
       "catform: File not found: ' ' (in <here>)\n", 1},
      {"a listing name ending in a blank quoted", "namefit", {"L.DIR "}, {}, "",
       "namefit: File not found: 'L.DIR ' (in <here>)\n", 1},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    putFiles(directory.path(), c.files);
    const CommandResult run = runCommandIn(directory.path(), c.program, c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    EXPECT_EQ(run.output.substr(0, c.output.size()), c.output) << run.output;
    std::string errors = c.errors;
    if (const std::size_t here = errors.find("<here>"); here != std::string::npos) {
      errors.replace(here, 6, fs::canonical(directory.path()).string());
    }
    EXPECT_EQ(run.errors, errors);
    EXPECT_EQ(run.output.find('\n'), run.output.empty() ? std::string::npos : run.output.size() - 1)
        << "one line";
  }
}

TEST(CommandLineSurroundings, AFolderHeldByAnotherRunIsNamedTidied) {
  ScratchDirectory directory;
  putFiles(directory.path(), {{"L.BBS", filesBbs()}, {"tree/.keep", ""}, {"same/.keep", ""}});
  const int held = ::open((directory.path() / "same").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_NE(held, -1);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const CommandResult run =
      runCommandIn(directory.path(), "catform", {"-t1", "-o", "tree/../same", "L.BBS"});
  ::close(held);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.errors, "catform: another run is writing in " +
                            fs::canonical(directory.path() / "same").string() + " (TEMP.$$$)\n");
}

TEST(CommandLineSurroundings, HelpNamesTheEndOfOptionsAndBothScreenSizes) {
  for (const char* program : {"catform", "namefit"}) {
    SCOPED_TRACE(program);
    ScratchDirectory directory;
    const CommandResult run = runCommandIn(directory.path(), program, {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("\n      --                end of options"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("80x24"), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace bbs::testing
