// The command line's places and streams: the output folder beside a
// listing that cannot be written to, the listing on standard input, writes
// to standard output that fail, listings whose lines end in a line feed
// alone, failures under find -execdir that name their folder, and manual
// pages that mention every option the usage text gives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/command_run.h"
#include "tests/support/lines.h"
#include "tests/support/process_state.h"
#include "tests/support/program_run.h"
#include "tests/support/shell_quote.h"
#include "tests/support/tmux_terminal.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

const std::string crlf = "\r\n";

/// The files under `folder` of the directory, by their path below it.
Files filesIn(const Files& files, const std::string& folder) {
  Files inFolder;
  for (const auto& [name, bytes] : files) {
    if (name.rfind(folder + "/", 0) == 0) inFolder[name.substr(folder.size() + 1)] = bytes;
  }
  return inFolder;
}

/// A FILES.BBS listing of type 1 with an extended line, and the DIR listing
/// CATFORM makes of a real listing (or of this one without the corpus).
std::string filesBbs() {
  if (corpusAvailable()) return corpusBytes("ademko_edandd_files.bbs");
  return "FOO.ZIP   1234  01-02-93  foo" + crlf + std::string(31, ' ') + "| more" + crlf +
         "A~B.ZIP 12 01-02-93 x" + crlf;
}

std::string dirListing() {
  ScratchDirectory directory;
  putFiles(directory.path(), {{"FILES.BBS", filesBbs()}});
  const CommandResult made = runCommandIn(directory.path(), "catform", {"-t", "1", "FILES.BBS"});
  EXPECT_EQ(made.exitCode, 0) << made.errors;
  return fileBytes(directory.path() / "NEW.DIR");
}

/// The files a run from the command line leaves in a directory that holds
/// only the listing, under the listing's name, the listing left out.
Files namedRun(const std::string& program, const std::string& listingName,
               const std::string& listing, std::vector<std::string> arguments) {
  ScratchDirectory directory;
  putFiles(directory.path(), {{listingName, listing}});
  arguments.push_back(listingName);
  const CommandResult run = runCommandIn(directory.path(), program, arguments);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  Files files = filesUnder(directory.path());
  files.erase(listingName);
  return files;
}

// ---------------------------------------------------------------------------
// -o DIR: every file goes there; the listing's folder stays as it was, even
// when it cannot be written to.

TEST(CommandLineStreams, OutputFolderTakesEveryFileAndLeavesTheListingsFolderAlone) {
  struct Case {
    const char* name;
    const char* program;
    std::string listingName;
    std::string listing;
    std::vector<std::string> options;  // before -o
    std::vector<std::string> outputOption;
    std::string folder;   // the output folder it names
    std::string summary;  // how standard output begins
  } cases[] = {
      // clang-format off
      {"catform, -o", "catform", "FILES.BBS", filesBbs(), {"-t", "1"}, {"-o", "out"}, "out",
       "out/NEW.DIR: "},
      {"catform, --output-dir= a folder with a blank", "catform", "FILES.BBS", filesBbs(),
       {"--type=1"}, {"--output-dir=out put/"}, "out put", "out put/NEW.DIR: "},
      {"namefit, -o", "namefit", "LIST.DIR", dirListing(), {}, {"-o", "out"}, "out",
       "out/LIST.NEW: "},
      {"namefit, --output-dir", "namefit", "List.dir", dirListing(), {}, {"--output-dir", "out/"},
       "out", "out/LIST.NEW: "},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Files expected = namedRun(c.program, c.listingName, c.listing, c.options);
    const std::string& folder = c.folder;
    ScratchDirectory directory;
    putFiles(directory.path(), {{"cd/" + c.listingName, c.listing}});
    fs::create_directory(directory.path() / folder);
    // The listing's folder as on a CD-ROM: no one may write there.
    fs::permissions(directory.path() / "cd", fs::perms::owner_read | fs::perms::owner_exec);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), c.outputOption.begin(), c.outputOption.end());
    arguments.push_back("cd/" + c.listingName);
    const CommandResult run = runCommandIn(directory.path(), c.program, arguments);
    fs::permissions(directory.path() / "cd", fs::perms::owner_all);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output.rfind(c.summary, 0), 0u) << run.output;
    const Files after = filesUnder(directory.path());
    EXPECT_EQ(filesIn(after, folder), expected);
    EXPECT_EQ(filesIn(after, "cd"), (Files{{c.listingName, c.listing}}));
    EXPECT_EQ(after.size(), expected.size() + 1) << "nothing in the current directory";
  }
}

// The run's lock is the output folder's: while another holds that folder,
// a run into it is refused and writes nothing, though its own folder is
// free.
TEST(CommandLineStreams, OutputFolderHeldByAnotherRunIsRefused) {
  ScratchDirectory directory;
  putFiles(directory.path(), {{"L.BBS", "A.ZIP 1 a" + crlf}, {"L.DIR", "A~B.TXT x" + crlf}});
  fs::create_directory(directory.path() / "out");
  const int held = ::open((directory.path() / "out").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_NE(held, -1);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const Files before = filesUnder(directory.path());
  for (const auto& [program, arguments] :
       {std::pair<std::string, std::vector<std::string>>{"catform", {"-t1", "-o", "out", "L.BBS"}},
        {"namefit", {"-o", "out", "L.DIR"}}}) {
    SCOPED_TRACE(program);
    const CommandResult run = runCommandIn(directory.path(), program, arguments);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, program + ": another run is writing in " +
                              (directory.path() / "out").string() + " (" +
                              (program == "catform" ? "TEMP.$$$" : "L.NEW") + ")\n");
    EXPECT_EQ(filesUnder(directory.path()), before);
  }
  ::close(held);
}

TEST(CommandLineStreams, OutputFolderThatIsNotThereIsAFailureBeforeAnyFile) {
  for (const char* program : {"catform", "namefit"}) {
    SCOPED_TRACE(program);
    ScratchDirectory directory;
    putFiles(directory.path(), {{"L.BBS", "A.ZIP 1 a" + crlf}, {"file", ""}});
    for (const char* folder : {"none", "file"}) {
      const CommandResult run = runCommandIn(
          directory.path(), program,
          std::string(program) == "catform" ? std::vector<std::string>{"-t1", "-o", folder, "L.BBS"}
                                            : std::vector<std::string>{"-o", folder, "L.BBS"});
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.errors,
                std::string(program) + ": Path not found: " + folder + " (the output folder)\n");
      EXPECT_EQ(filesUnder(directory.path()).size(), 2u);
    }
  }
}

// ---------------------------------------------------------------------------
// A lone "-" is standard input: the files are those of the run on the
// named listing; NAMEFIT's converted listing is STDIN.NEW or, with --name,
// named as the named listing's is.

TEST(CommandLineStreams, StandardInputFromAPipeGivesTheNamedListingsFiles) {
  const std::string dir = dirListing();
  const Files catformNamed = namedRun("catform", "FILES.BBS", filesBbs(), {"-t", "1"});
  const Files namefitNamed = namedRun("namefit", "FILES.DIR", dir, {});
  Files namefitAsStdin = namefitNamed;
  namefitAsStdin["STDIN.NEW"] = namefitAsStdin.at("FILES.NEW");
  namefitAsStdin.erase("FILES.NEW");
  Files namefitInOut;
  for (const auto& [name, bytes] : namefitNamed) namefitInOut["out/" + name] = bytes;
  struct Case {
    const char* name;
    const char* program;
    std::string input;
    std::vector<std::string> arguments;
    Files files;
    std::string summaryStart;
  } cases[] = {
      // clang-format off
      {"catform", "catform", filesBbs(), {"-t", "1", "-"}, catformNamed, "NEW.DIR: "},
      {"namefit", "namefit", dir, {"-"}, namefitAsStdin, "STDIN.NEW: "},
      {"namefit --name", "namefit", dir, {"--name=FILES.DIR", "-"}, namefitNamed, "FILES.NEW: "},
      {"namefit --name -o", "namefit", dir, {"--name", "FILES.DIR", "-o", "out", "-"}, namefitInOut,
       "out/FILES.NEW: "},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    bool withOut = false;
    for (const std::string& argument : c.arguments) withOut |= argument == "out";
    if (withOut) fs::create_directory(directory.path() / "out");
    const CommandResult run = runCommandIn(directory.path(), c.program, c.arguments, c.input, 60,
                                           StandardOutput::Captured, StandardInput::Pipe);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output.rfind(c.summaryStart, 0), 0u) << run.output;
    EXPECT_EQ(filesUnder(directory.path()), c.files);
  }
}

// A stop signal while the program waits on standard input ends it with
// that signal, and a kill ends it too; after either, nothing of the copy
// is left in the folder for temporary files, and no output was made.
TEST(CommandLineStreams, StopSignalWhileStandardInputIsReadLeavesNoCopy) {
  for (const int signalNumber : {SIGTERM, SIGKILL}) {
    for (const char* program : {"catform", "namefit"}) {
      SCOPED_TRACE(std::string(program) + " signal " + std::to_string(signalNumber));
      ScratchDirectory directory;
      const fs::path temporary = directory.path() / "tmp";
      fs::create_directory(temporary);
      const fs::path pipePath = directory.path() / "IN";
      ASSERT_EQ(::mkfifo(pipePath.c_str(), 0644), 0);
      const int pipe = ::open(pipePath.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(pipe, 0);
      ChildStart start;
      // The shell gives the program the named pipe as its standard input
      // and becomes the program: the test holds the pipe's other end.
      start.arguments = {"sh", "-c", "exec \"$@\" <IN", "sh", programPath(program)};
      if (std::string(program) == "catform") start.arguments.push_back("-t1");
      start.arguments.push_back("-");
      start.settings = {"TMPDIR=" + temporary.string()};
      start.folder = directory.path();
      ChildProcess child(start);
      ASSERT_TRUE(child.started());
      // Part of a listing, and the pipe kept open: the program waits for more.
      const std::string part =
          std::string(program) == "catform" ? "A.ZIP 1 a" + crlf : "A~B.ZIP  A~B.ZIP 'x'" + crlf;
      ASSERT_EQ(::write(pipe, part.data(), part.size()), static_cast<ssize_t>(part.size()));
      ASSERT_TRUE(waitUntilWaitingForMore(child.processId(), pipe));
      ::kill(child.processId(), signalNumber);
      ASSERT_TRUE(child.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
      ::close(pipe);
      EXPECT_EQ(child.endSignal(), signalNumber) << child.exitCode();
      EXPECT_TRUE(fs::is_empty(temporary));
      fs::remove(pipePath);
      EXPECT_EQ(filesUnder(directory.path()), Files{});
    }
  }
}

TEST(CommandLineStreams, NameOptionIsForStandardInputAlone) {
  ScratchDirectory directory;
  const CommandResult run = runCommandIn(directory.path(), "namefit", {"--name=X.DIR", "X.DIR"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.errors,
            "namefit: --name is for a listing on standard input ('-')\n"
            "Try 'namefit --help' for more information.\n");
}

// ---------------------------------------------------------------------------
// A write to standard output that fails ends with exit status 1 and a line
// on standard error; the summary's loss too, the files being on disk.

TEST(CommandLineStreams, FailedWritesToStandardOutputGiveStatusOneAndSaySo) {
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    std::string errors;
  } cases[] = {
      {"summary", "catform", {"-t", "1", "L.BBS"}, "catform: the summary could not be written: "},
      {"summary", "namefit", {"L.DIR"}, "namefit: the summary could not be written: "},
      {"--help", "catform", {"--help"}, "catform: standard output could not be written: "},
      {"--help", "namefit", {"-h"}, "namefit: standard output could not be written: "},
      {"--version", "catform", {"--version"}, "catform: standard output could not be written: "},
      {"--version", "namefit", {"--version"}, "namefit: standard output could not be written: "},
  };
  const struct {
    const char* name;
    StandardOutput output;
    const char* cause;
  } outputs[] = {
      {"/dev/full", StandardOutput::FullDevice, "No space left on device\n"},
      {"a closed pipe", StandardOutput::ClosedPipe, "Broken pipe\n"},
  };
  for (const Case& c : cases) {
    for (const auto& output : outputs) {
      SCOPED_TRACE(std::string(c.program) + " " + c.name + " to " + output.name);
      ScratchDirectory directory;
      putFiles(directory.path(), {{"L.BBS", "A.ZIP 1 a" + crlf}, {"L.DIR", "A~B.TXT x" + crlf}});
      const CommandResult run =
          runCommandIn(directory.path(), c.program, c.arguments, "", 60, output.output);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.errors, c.errors + output.cause);
      if (std::string(c.name) == "summary") {
        const Files files = filesUnder(directory.path());
        EXPECT_EQ(files.count(std::string(c.program) == "catform" ? "NEW.DIR" : "L.NEW"), 1u)
            << "the outputs stay";
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Lines that end in a line feed alone: read by the DOS rule with a warning,
// or with --lf as the same listing with CR LF.

TEST(CommandLineStreams, LineFeedsAloneGetAWarningOrWithLfTheCrLfListingsFiles) {
  const std::string catformListing = filesBbs();
  const std::string namefitListing = dirListing();
  struct Case {
    const char* program;
    std::string listingName;
    std::string listing;  // with CR LF
    std::vector<std::string> options;
  } cases[] = {
      {"catform", "FILES.BBS", catformListing, {"-t", "1"}},
      {"namefit", "LIST.DIR", namefitListing, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    std::size_t lines = 0;
    for (char byte : c.listing) lines += byte == '\n';
    const std::string unixListing = withLineFeeds(c.listing);
    ASSERT_EQ(unixListing.find('\r'), std::string::npos);
    {
      SCOPED_TRACE("without --lf: one line, and the warning says so");
      ScratchDirectory directory;
      putFiles(directory.path(), {{c.listingName, unixListing}});
      std::vector<std::string> arguments = c.options;
      arguments.push_back(c.listingName);
      const CommandResult run = runCommandIn(directory.path(), c.program, arguments);
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.errors, std::string(c.program) + ": " + c.listingName +
                                ": lines end in a line feed alone; read with DOS line ends, " +
                                std::to_string(lines) + " lines became 1 (use --lf)\n");
    }
    {
      SCOPED_TRACE("with --lf: the files of the CR LF listing, no warning");
      std::vector<std::string> options = c.options;
      const Files expected = namedRun(c.program, c.listingName, c.listing, options);
      options.push_back("--lf");
      EXPECT_EQ(namedRun(c.program, c.listingName, unixListing, options), expected);
      EXPECT_EQ(namedRun(c.program, c.listingName, c.listing, options), expected)
          << "CR LF lines read alike";
    }
  }
}

// In a terminal, as the operator sees it: the warning on a row of its own
// (without counts: the run read only part of the listing), then the
// failure a listing of long LF-ended "lines" comes to, naming the folder,
// and the shell's prompt on a clean row after them.
TEST(CommandLineStreams, InATerminalTheWarningAndTheFailureStandOnRowsOfTheirOwn) {
  if (!tmuxAvailable()) GTEST_SKIP() << "no tmux";
  ScratchDirectory directory;
  std::string listing;
  for (int i = 0; listing.size() <= 40000; ++i) {
    listing += "FILE" + std::to_string(i) + ".ZIP  1234  01-02-93  a file of the listing\n";
  }
  directory.write("FILES.BBS", listing);
  // The window is kept once the run has ended, for its screen to be read.
  TmuxTerminal terminal(
      shellQuoted(programPath("catform")) + " -t 1 FILES.BBS; echo \"status $?\"; exec sleep 120",
      directory.path());
  ASSERT_TRUE(terminal.waitForText("status ")) << "the run did not end";
  std::vector<std::string> rows = terminal.screen();
  std::string text;
  for (std::string& row : rows) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    text += row + "\n";
  }
  // 80 columns: the warning takes two rows.
  const std::string folder = fs::canonical(directory.path()).string();
  const std::string warning =
      "catform: FILES.BBS: lines end in a line feed alone; read with DOS line ends (use --lf)";
  const std::string failure = "catform: Illegal function call: FILES.BBS (in " + folder + ")";
  std::string expected;
  for (const std::string& line : {warning, failure, std::string("status 1")}) {
    for (std::size_t at = 0; at < line.size(); at += 80) expected += line.substr(at, 80) + "\n";
  }
  EXPECT_EQ(text.substr(0, expected.size()), expected) << text;
}

// ---------------------------------------------------------------------------
// Under find -execdir the folder is not the caller's: a failure names it,
// and the manual page's recipe (with "+") gives a status that is not 0.

/// Runs the command under sh in the directory with the programs on the
/// PATH; the exit status and standard error.
std::pair<int, std::string> shellRun(const fs::path& directory, const std::string& command) {
  const std::string programs = fs::path(programPath("catform")).parent_path().string();
  const char* path = std::getenv("PATH");
  ChildStart start;
  start.arguments = {"sh", "-c", command};
  start.settings = {"PATH=" + programs + ":" + (path != nullptr ? path : "/usr/bin:/bin")};
  start.folder = directory;
  start.errors = ChildStream::File;
  const ChildRun run = runChild(start, std::chrono::seconds(60));
  return {run.exitCode, run.errors};
}

TEST(CommandLineStreams, FailureUnderFindExecdirNamesTheFolderAndTheRecipeFails) {
  ScratchDirectory directory;
  putFiles(directory.path(), {{"cd/disk1/FILES.BBS", filesBbs()}, {"cd/disk2/FILES.BBS/x", ""}});
  const auto [status, errors] = shellRun(
      directory.path(),
      "find cd -name FILES.BBS -execdir sh -c 'catform -t 1 \"$1\" && namefit NEW.DIR' sh {} +");
  EXPECT_NE(status, 0);
  const std::string disk2 = fs::canonical(directory.path() / "cd/disk2").string();
  EXPECT_EQ(errors, "catform: Path/File access error: ./FILES.BBS (in " + disk2 + ")\n");
  EXPECT_TRUE(fs::exists(directory.path() / "cd/disk1/NEW.NEW"));
}

TEST(CommandLineStreams, BadNamesAreNamedAsTyped) {
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    std::string errors;  // before the folder, if one is named
    bool namesFolder;
  } cases[] = {
      {"namefit", {""}, "namefit: Bad file name: ''", false},
      {"namefit", {"."}, "namefit: Bad file name: .", true},
      {"namefit", {".."}, "namefit: Bad file name: ..", true},
      {"namefit", {"dir/"}, "namefit: Bad file name: dir/", true},
      {"namefit", {"--name=.x", "-"}, "namefit: Bad file name: .x", true},
      {"catform", {"-t1", ""}, "catform: Bad file name or number: ''", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errors);
    ScratchDirectory directory;
    fs::create_directory(directory.path() / "dir");
    const CommandResult run = runCommandIn(directory.path(), c.program, c.arguments);
    EXPECT_EQ(run.exitCode, 1);
    const std::string folder = " (in " + fs::canonical(directory.path()).string() + ")";
    EXPECT_EQ(run.errors, c.errors + (c.namesFolder ? folder : "") + "\n");
    EXPECT_EQ(filesUnder(directory.path()), Files{});
  }
}

// ---------------------------------------------------------------------------
// The manual pages: every option the usage text gives is in the page as
// man shows it.

/// What the page looks like as man shows it, or groff's manual macros
/// where man is not installed.
std::string pageAsShown(const std::string& page) {
  ChildStart start;
  if (findOnPath("man").empty()) {
    start.arguments = {"groff", "-man", "-Tascii", "-P-cbou", page};
  } else {
    start.arguments = {"man", "-l", page};
  }
  start.settings = {"LC_ALL=C", "MANWIDTH=80", "MANPAGER=cat", "PAGER=cat"};
  start.output = ChildStream::File;
  start.errors = ChildStream::Nothing;
  return runChild(start, std::chrono::seconds(60)).output;
}

TEST(CommandLineStreams, ManualPagesMentionEveryOptionOfTheUsageText) {
  for (const char* program : {"catform", "namefit"}) {
    SCOPED_TRACE(program);
    ScratchDirectory directory;
    const std::string usage = runCommandIn(directory.path(), program, {"--help"}).output;
    std::set<std::string> options;
    const std::regex optionLine(R"(^\s+(-.*?)\s{2,})");
    const std::regex option(R"(--?[a-z][a-z-]*)");
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) {
      std::smatch head;
      if (!std::regex_search(line, head, optionLine)) continue;
      const std::string names = head[1];
      for (auto it = std::sregex_iterator(names.begin(), names.end(), option);
           it != std::sregex_iterator(); ++it) {
        options.insert(it->str());
      }
    }
    EXPECT_GE(options.size(), 5u) << usage;
    const std::string page = std::string(SOURCE_DIR) + "/man/" + program + ".1";
    const std::string shown = pageAsShown(page);
    ASSERT_FALSE(shown.empty());
    for (const std::string& name : options) {
      EXPECT_NE(shown.find(name), std::string::npos) << name << " is not in " << page;
    }
  }
}

}  // namespace
}  // namespace bbs::testing
