// catform.exe and namefit.exe under Wine, side by side with the Linux
// programs: the same keys typed in an 80x25 tmux pane (or piped), and the
// same screens, streams and files must come out.  The rename batch is then
// carried out by Wine's own cmd.
//
// These run from `make test-windows` (tools/test-windows), which builds the
// Windows programs, names their folder in BBS_WINDOWS_PROGRAMS and gives
// Wine a prefix of its own in WINEPREFIX; anywhere else they skip.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/endless_listing.h"
#include "tests/support/file_events.h"
#include "tests/support/program_run.h"
#include "tests/support/shell_quote.h"
#include "tests/support/tmux_terminal.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

/// Runs the shell command line with the test's own streams, as
/// std::system would; its exit code, or -1 when it did not exit by itself
/// within ten minutes (its process group is then killed).
int shell(const std::string& commandLine) {
  ChildStart start;
  start.arguments = {"sh", "-c", commandLine};
  start.input = ChildStream::Inherited;
  start.output = ChildStream::Inherited;
  return runChild(start, std::chrono::minutes(10)).exitCode;
}

/// Why the tests cannot run here; empty when they can.
std::string whyNotRunnable() {
  const char* programs = std::getenv("BBS_WINDOWS_PROGRAMS");
  if (programs == nullptr || *programs == '\0') {
    return "BBS_WINDOWS_PROGRAMS is not set: make test-windows runs these";
  }
  if (std::getenv("WINEPREFIX") == nullptr) return "no WINEPREFIX given";
  if (findOnPath("wine").empty()) return "Wine is not installed";
  if (!tmuxAvailable()) return "no tmux";
  return "";
}

#define SKIP_UNLESS_RUNNABLE()                                    \
  do {                                                            \
    if (const std::string why = whyNotRunnable(); !why.empty()) { \
      GTEST_SKIP() << why;                                        \
    }                                                             \
  } while (false)

/// The command that runs one build's program; the Windows one under Wine.
std::string programCommand(const std::string& program, bool windows) {
  if (!windows) return shellQuoted(programPath(program));
  return "wine " +
         shellQuoted(std::string(std::getenv("BBS_WINDOWS_PROGRAMS")) + "/" + program + ".exe");
}

/// The Windows spelling of a path of this machine, as Wine shows it ("Z:"
/// and backslashes).
std::string windowsSpelling(const fs::path& path) {
  std::string spelt = "Z:" + fs::absolute(path).string();
  for (char& c : spelt) {
    if (c == '/') c = '\\';
  }
  return spelt;
}

/// The Windows program as Windows's command interpreter starts it: in a
/// console that cmd shares, as when it is typed at a prompt.
std::string commandFromCmd(const std::string& program) {
  return "wine cmd /c " +
         shellQuoted(windowsSpelling(std::string(std::getenv("BBS_WINDOWS_PROGRAMS")) + "/" +
                                     program + ".exe"));
}

/// The text with every "/" turned into "\\", as a Windows user spells paths.
std::string withBackslashes(std::string text) {
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

/// The command for a tmux pane: the program (the Windows one started from
/// cmd), then its exit status in EXIT.TXT, then the pane kept as the
/// program left it.
std::string paneCommand(const std::string& program, bool windows) {
  return (windows ? commandFromCmd(program) : programCommand(program, false)) +
         "; echo $? > EXIT.TMP; mv EXIT.TMP EXIT.TXT; exec sleep 120";
}

/// What one run in a pane left: the screen, the exit status and every file
/// of its folder.
struct PaneRun {
  std::vector<std::string> screen;
  std::string exitStatus;
  std::map<std::string, std::string> files;
};

/// Runs the program in a pane over a folder holding the files, lets the
/// operator act, and waits for the end.
PaneRun runInPane(const std::string& program, bool windows,
                  const std::map<std::string, std::string>& files,
                  const std::function<void(const TmuxTerminal&)>& operatorActs, int columns = 80,
                  int rows = 25) {
  ScratchDirectory directory;
  for (const auto& [name, bytes] : files) directory.write(name, bytes);
  TmuxTerminal terminal(paneCommand(program, windows), directory.path(), columns, rows);
  if (windows) terminal.keysOnlyOnceRaw();
  operatorActs(terminal);
  PaneRun run;
  EXPECT_TRUE(waitForFinishedFile(directory.path() / "EXIT.TXT", 60000))
      << program << (windows ? ".exe" : "") << " did not end";
  // The pane is read once the program has drawn its last frame and gone.
  run.screen = terminal.screen();
  run.exitStatus = directory.read("EXIT.TXT");
  run.files = directory.files();
  run.files.erase("EXIT.TXT");
  return run;
}

void expectSameRuns(const PaneRun& linux, const PaneRun& windows) {
  ASSERT_EQ(windows.screen.size(), linux.screen.size());
  for (std::size_t row = 0; row < linux.screen.size(); ++row) {
    EXPECT_EQ(windows.screen[row], linux.screen[row]) << "row " << row + 1;
  }
  // The cursor is left out: where it ends up once the program has gone is
  // Wine's doing, as it gives the terminal back.
  EXPECT_EQ(windows.exitStatus, linux.exitStatus);
  EXPECT_EQ(windows.files.size(), linux.files.size());
  for (const auto& [name, bytes] : linux.files) {
    ASSERT_TRUE(windows.files.count(name)) << name << " is missing";
    EXPECT_TRUE(windows.files.at(name) == bytes) << name << " differs";
  }
}

/// The operator's part: at each step, once the text shows, the reply and
/// Enter.
std::function<void(const TmuxTerminal&)> replies(
    const std::vector<std::pair<std::string, std::string>>& steps) {
  return [=](const TmuxTerminal& terminal) {
    for (const auto& [waitFor, reply] : steps) {
      ASSERT_TRUE(terminal.waitForText(waitFor, 30000)) << "no prompt: " << waitFor;
      terminal.type(reply);
      terminal.press("Enter");
    }
  };
}

// A DIR listing whose names need folding, and which can be names on disk.
const std::string kDirListing =
    "A~B.TXT A~B.TXT 'System' The first file\r\n"
    "!>more on it\r\n"
    "P%Q.TXT P%Q.TXT 'System' The second file\r\n"
    "X&Y.ZIP X&Y.ZIP 'System' The third file\r\n"
    "PLAIN.ZIP PLAIN.ZIP 'System' Stays as it is\r\n";

TEST(WindowsPrograms, CatformTypeOneOnARealListingAsOnLinux) {
  SKIP_UNLESS_RUNNABLE();
  if (!corpusAvailable()) GTEST_SKIP() << "no corpus of real listings at " CORPUS_DIR;
  const std::map<std::string, std::string> files = {
      {"FILES.BBS", corpusBytes("kurt-elliott-1_bfds_files-excerpt.bbs")}};
  const auto acts = replies({{"Name of .BBS File to Convert ?", "files.bbs"},
                             {"This program will create a file named", "1"}});
  const PaneRun linux = runInPane("catform", false, files, acts);
  const PaneRun windows = runInPane("catform", true, files, acts);
  ASSERT_TRUE(linux.files.count("NEW.DIR"));
  EXPECT_NE(linux.screen[20].find("Currently Converting Line Number  : 445"), std::string::npos);
  expectSameRuns(linux, windows);
}

TEST(WindowsPrograms, NamefitAsOnLinuxAndCmdCarriesOutItsBatch) {
  SKIP_UNLESS_RUNNABLE();
  const std::map<std::string, std::string> files = {{"NEW.DIR", kDirListing}};
  const auto acts = replies({{"Name of input List", "new.dir"}});
  const PaneRun linux = runInPane("namefit", false, files, acts);
  const PaneRun windows = runInPane("namefit", true, files, acts);
  expectSameRuns(linux, windows);
  ASSERT_TRUE(windows.files.count("RNAME.BAT"));

  // The batch in the folder of the listed files, by Windows's interpreter.
  ScratchDirectory folder;
  folder.write("RNAME.BAT", windows.files.at("RNAME.BAT"));
  for (const char* name : {"A~B.TXT", "P%Q.TXT", "X&Y.ZIP", "PLAIN.ZIP"}) {
    folder.write(name, name);
  }
  const std::string command = "cd " + shellQuoted(folder.path().string()) +
                              " && wine cmd /c RNAME.BAT > ../cmd-output.txt 2>&1";
  ASSERT_EQ(shell(command), 0) << fileBytes(folder.path().parent_path() / "cmd-output.txt");
  // cmd shows none of the batch's own lines, only what its renames say.
  EXPECT_EQ(fileBytes(folder.path().parent_path() / "cmd-output.txt").find("Windows_NT"),
            std::string::npos)
      << fileBytes(folder.path().parent_path() / "cmd-output.txt");
  std::map<std::string, std::string> renamed = folder.files();
  renamed.erase("RNAME.BAT");
  const std::map<std::string, std::string> expected = {{"A_B.TXT", "A~B.TXT"},
                                                       {"P_Q.TXT", "P%Q.TXT"},
                                                       // "&" is left to RNAME.SH
                                                       {"X&Y.ZIP", "X&Y.ZIP"},
                                                       {"PLAIN.ZIP", "PLAIN.ZIP"}};
  EXPECT_EQ(renamed, expected);
}

TEST(WindowsPrograms, ConsoleSmallerThan80By24IsRefusedWithHowToResizeIt) {
  SKIP_UNLESS_RUNNABLE();
  const struct {
    int columns;
    int rows;
    const char* notice;
  } cases[] = {
      {79, 25, "The console is 79x25; this program needs 80x24."},
      {80, 23, "The console is 80x23; this program needs 80x24."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notice);
    const PaneRun run = runInPane(
        "catform", true, {{"FILES.BBS", "A.ZIP 1 01-01-93 x\r\n"}}, [](const TmuxTerminal&) {},
        c.columns, c.rows);
    EXPECT_EQ(run.exitStatus, "1\n");
    EXPECT_NE(run.screen[0].find(c.notice), std::string::npos) << run.screen[0];
    EXPECT_NE(run.screen[1].find("mode con cols=80 lines=25"), std::string::npos) << run.screen[1];
    EXPECT_EQ(run.files.size(), 1u);  // nothing touched
  }
}

TEST(WindowsPrograms, ConsoleOf80By24ShowsRowsOneTo24AsOnLinux) {
  SKIP_UNLESS_RUNNABLE();
  const std::map<std::string, std::string> files = {
      {"FILES.BBS", "FOO.ZIP         1234  01-01-93   The first file\r\n"}};
  const auto acts = replies({{"Name of .BBS File to Convert ?", "files.bbs"},
                             {"This program will create a file named", "1"}});
  const PaneRun linux = runInPane("catform", false, files, acts, 80, 24);
  const PaneRun windows = runInPane("catform", true, files, acts, 80, 24);
  ASSERT_TRUE(linux.files.count("NEW.DIR"));
  expectSameRuns(linux, windows);
}

TEST(WindowsPrograms, PipedKeysGiveTheStreamAndFilesOfLinux) {
  SKIP_UNLESS_RUNNABLE();
  struct Case {
    const char* program;
    std::map<std::string, std::string> files;
    std::string keys;
  };
  const Case cases[] = {
      {"catform",
       {{"LIST.BBS",
         "FOO.ZIP         1234  01-01-93   The first file\r\n"
         "                               | more on it\r\n"}},
       "list.bbs\r2\r"},
      {"namefit", {{"NEW.DIR", kDirListing}}, "new.dir\n"},
      // A break typed at the prompt: "*Break*", then the end.
      {"catform", {}, "abc\x03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    std::map<std::string, std::string> results[2];
    for (bool windows : {false, true}) {
      ScratchDirectory directory;
      for (const auto& [name, bytes] : c.files) directory.write(name, bytes);
      ScratchDirectory outside;  // the keys and the stream stay out of the folder
      outside.write("keys", c.keys);
      const std::string command = "cd " + shellQuoted(directory.path().string()) + " && cat " +
                                  shellQuoted((outside.path() / "keys").string()) + " | " +
                                  programCommand(c.program, windows) + " > " +
                                  shellQuoted((outside.path() / "stream").string());
      EXPECT_EQ(shell(command), 0);
      results[windows] = directory.files();
      results[windows]["(the stream)"] = outside.read("stream");
    }
    EXPECT_EQ(results[1], results[0]);
  }
}

/// The screen's rows, one per line, for a failure's message.
std::string shownRows(const TmuxTerminal& terminal) {
  std::string rows;
  for (const std::string& row : terminal.screen()) rows += row + "\n";
  return rows;
}

/// Every file under the folder, by its path relative to it, to its bytes.
std::map<std::string, std::string> treeOf(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      tree[fs::relative(entry.path(), folder).generic_string()] = fileBytes(entry.path());
    }
  }
  return tree;
}

/// What a run from the command line left: its streams, status and files.
struct CommandLineRun {
  int status = -1;
  std::string output;
  std::string errors;
  std::map<std::string, std::string> tree;
};

/// The text with every `placeholder` in it replaced by `value`.
std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

/// Runs the program with the arguments (each given as the shell reads it)
/// in the folder `from` below a fresh tree of the files, without a
/// console: keys from /dev/null, the streams into files outside the tree.
/// In the arguments "@ROOT@" stands for the tree's folder (for Windows
/// "Z:\..."), and "@UNIXROOT@" for its path on this machine (for Windows
/// with backslashes: "\tmp\...").
CommandLineRun runFromCommandLine(const std::string& program, bool windows,
                                  const std::string& arguments,
                                  const std::map<std::string, std::string>& files,
                                  const std::string& from) {
  ScratchDirectory root;
  for (const auto& [name, bytes] : files) {
    fs::create_directories((root.path() / name).parent_path());
    root.write(name, bytes);
  }
  fs::create_directories(root.path() / from);
  ScratchDirectory outside;
  const std::string rootPath = root.path().string();
  const std::string given =
      replaced(replaced(arguments, "@ROOT@", windows ? windowsSpelling(root.path()) : rootPath),
               "@UNIXROOT@", windows ? withBackslashes(rootPath) : rootPath);
  const std::string command = "cd " + shellQuoted((root.path() / from).string()) + " && " +
                              programCommand(program, windows) + " " + given + " < /dev/null > " +
                              shellQuoted((outside.path() / "out").string()) + " 2> " +
                              shellQuoted((outside.path() / "err").string());
  CommandLineRun run;
  run.status = shell(command);
  run.output = outside.read("out");
  run.errors = outside.read("err");
  run.tree = treeOf(root.path());
  return run;
}

TEST(WindowsPrograms, PathsSpeltWithBackslashesReachTheFilesOfLinux) {
  SKIP_UNLESS_RUNNABLE();
  // The listing in several folders, and converted listings of other runs
  // in the current folder, which a wrong split would overwrite.
  const std::map<std::string, std::string> files = {
      {"work/NEW.DIR", kDirListing},
      {"work/v1.2/NEW.DIR", kDirListing},
      {"work/Disk 12.old/list.dir", kDirListing},
      {"fwd/sub/list.bbs", kDirListing},
      {"work/V1.NEW", "canary\r\n"},
      {"work/DISK 12.NEW", "canary\r\n"},
      {"LIST.NEW", "canary\r\n"},
  };
  const struct {
    const char* name;
    const char* windows;  // the argument as a Windows user types it
    const char* linux;    // the same place spelt for Linux
    const char* converted;
  } cases[] = {
      {"dots in a folder's name", "v1.2\\NEW.DIR", "v1.2/NEW.DIR", "work/v1.2/NEW.NEW"},
      {"blanks and a dot in a folder's name", "Disk 12.old\\list.dir", "Disk 12.old/list.dir",
       "work/Disk 12.old/LIST.NEW"},
      {"the current folder", ".\\NEW.DIR", "./NEW.DIR", "work/NEW.NEW"},
      {"the parent folder", "..\\fwd\\sub\\list.bbs", "../fwd/sub/list.bbs", "fwd/sub/LIST.NEW"},
      {"drive-relative", "Z:..\\fwd\\sub\\list.bbs", "../fwd/sub/list.bbs", "fwd/sub/LIST.NEW"},
      {"mixed separators", "..\\fwd/sub\\list.bbs", "../fwd/sub/list.bbs", "fwd/sub/LIST.NEW"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLineRun linux =
        runFromCommandLine("namefit", false, shellQuoted(c.linux), files, "work");
    const CommandLineRun windows =
        runFromCommandLine("namefit", true, shellQuoted(c.windows), files, "work");
    EXPECT_EQ(linux.status, 0) << linux.errors;
    EXPECT_EQ(windows.status, 0) << windows.errors;
    ASSERT_TRUE(linux.tree.count(c.converted));
    EXPECT_EQ(windows.tree, linux.tree);
    for (const char* canary : {"work/V1.NEW", "work/DISK 12.NEW", "LIST.NEW"}) {
      EXPECT_EQ(windows.tree.at(canary), "canary\r\n") << canary;
    }
    // The summary names the converted listing as the listing was spelt;
    // only the file's own name is upper-cased.
    const std::string given = c.windows;
    const std::string shown =
        given.substr(0, given.find_last_of("\\/:") + 1) + fs::path(c.converted).filename().string();
    ASSERT_NE(linux.output.find(": "), std::string::npos) << linux.output;
    EXPECT_EQ(windows.output, shown + linux.output.substr(linux.output.find(": ")));
  }
  // A whole path with its drive, from Wine's drive Z: of this machine.
  ScratchDirectory folder;
  folder.write("new.dir", kDirListing);
  const std::string given = windowsSpelling(folder.path() / "new.dir");
  const CommandLineRun absolute = runFromCommandLine("namefit", true, shellQuoted(given), {}, ".");
  EXPECT_EQ(absolute.status, 0) << absolute.errors;
  EXPECT_TRUE(folder.has("NEW.NEW"));
  EXPECT_EQ(absolute.output.substr(0, absolute.output.find(':', 2)),
            given.substr(0, given.size() - 7) + "NEW.NEW");
}

TEST(WindowsPrograms, PathsAsTheyAreSharesAndLongPathsReachTheFilesOfLinux) {
  SKIP_UNLESS_RUNNABLE();
  // Wine's shares are folders of its prefix: \\bbs-test\root is this
  // machine's root folder.
  const fs::path servers = fs::path(std::getenv("WINEPREFIX")) / "dosdevices" / "unc";
  const fs::path server = servers / "bbs-test";
  fs::create_directories(server);
  std::error_code ignored;
  fs::remove(server / "root", ignored);
  fs::create_directory_symlink("/", server / "root");
  const std::string a(130, 'a');
  const std::string b(130, 'b');
  const std::string deep = "work/" + a + "/" + b;  // 266 characters below the tree
  const std::string filesBbs = "FOO.ZIP         1234  01-01-93   The first file\r\n";
  const std::map<std::string, std::string> files = {
      {"work/Disk 12/LIST.DIR", kDirListing},
      {"work/FILES.BBS", filesBbs},
      {deep + "/LIST.DIR", kDirListing},
      {deep + "/FILES.BBS", filesBbs},
      {"out/.keep", ""},
      {"work/LIST.NEW", "canary\r\n"},
  };
  const struct {
    const char* name;
    const char* program;
    std::string windows;  // the arguments as a Windows user types them
    std::string linux;    // the same places spelt for Linux
  } cases[] = {
      {"a drive's path as it is", "namefit", "'\\\\?\\@ROOT@\\work\\Disk 12\\LIST.DIR'",
       "'@ROOT@/work/Disk 12/LIST.DIR'"},
      {"an output folder and a listing as they are", "catform",
       "-t 1 -o '\\\\?\\@ROOT@\\out' '\\\\?\\@ROOT@\\work\\FILES.BBS'",
       "-t 1 -o '@ROOT@/out' '@ROOT@/work/FILES.BBS'"},
      {"a share", "namefit", "'\\\\bbs-test\\root@UNIXROOT@\\work\\Disk 12\\LIST.DIR'",
       "'@ROOT@/work/Disk 12/LIST.DIR'"},
      {"a share as it is", "catform",
       "-t 1 '\\\\?\\UNC\\bbs-test\\root@UNIXROOT@\\work\\FILES.BBS'",
       "-t 1 '@ROOT@/work/FILES.BBS'"},
      {"over 260 characters", "namefit", "'" + withBackslashes(deep.substr(5)) + "\\LIST.DIR'",
       "'" + deep.substr(5) + "/LIST.DIR'"},
      {"over 260 characters as they are", "catform",
       "-t 1 '\\\\?\\@ROOT@\\" + withBackslashes(deep) + "\\FILES.BBS'",
       "-t 1 '@ROOT@/" + deep + "/FILES.BBS'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLineRun linux = runFromCommandLine(c.program, false, c.linux, files, "work");
    const CommandLineRun windows = runFromCommandLine(c.program, true, c.windows, files, "work");
    EXPECT_EQ(linux.status, 0) << linux.errors;
    EXPECT_EQ(windows.status, 0) << windows.errors;
    EXPECT_GT(windows.tree.size(), files.size());  // something was written
    EXPECT_EQ(windows.tree, linux.tree);
    // The summary names the converted listing as it was given; the counts
    // are Linux's.
    ASSERT_NE(linux.output.rfind(": "), std::string::npos) << linux.output;
    ASSERT_NE(windows.output.rfind(": "), std::string::npos) << windows.errors;
    EXPECT_EQ(windows.output.substr(windows.output.rfind(": ")),
              linux.output.substr(linux.output.rfind(": ")));
  }
  fs::remove(server / "root", ignored);
  fs::remove(server, ignored);
}

TEST(WindowsPrograms, BothProgramsCarryTheManifestOfLongPathsAndUtf8) {
  SKIP_UNLESS_RUNNABLE();
  const std::string manifest = fileBytes(fs::path(SOURCE_DIR) / "console/windows/program.manifest");
  ASSERT_NE(manifest.find("<longPathAware"), std::string::npos);
  for (const char* program : {"catform", "namefit"}) {
    SCOPED_TRACE(program);
    const std::string executable =
        fileBytes(fs::path(std::getenv("BBS_WINDOWS_PROGRAMS")) / (std::string(program) + ".exe"));
    // Embedded as it is written, the resource Windows reads at the start.
    EXPECT_NE(executable.find(manifest), std::string::npos);
  }
}

TEST(WindowsPrograms, FoldersBeyondAsciiAreFoundAndNamedAsTyped) {
  SKIP_UNLESS_RUNNABLE();
  const std::map<std::string, std::string> files = {
      {"work/K\xC3\xA4se/FILES.BBS", "FOO.ZIP         1234  01-01-93   The first file\r\n"},
      {"work/\xE6\x97\xA5\xE6\x9C\xAC/list.dir", kDirListing},
  };
  const struct {
    const char* name;
    const char* program;
    const char* arguments;  // spelt with "/"; Windows gets "\\"
    int status;
  } cases[] = {
      // clang-format off
      {"catform, Kaese", "catform", "-t 1 'K\xC3\xA4se/FILES.BBS'", 0},
      {"namefit, Nihon", "namefit", "'\xE6\x97\xA5\xE6\x9C\xAC/list.dir'", 0},
      {"catform, Nihon, from below", "catform",
       "-t 3 '../work/\xE6\x97\xA5\xE6\x9C\xAC/list.dir'", 0},
      {"namefit into an output folder", "namefit",
       "-o 'K\xC3\xA4se' '\xE6\x97\xA5\xE6\x9C\xAC/list.dir'", 0},
      {"a missing listing named", "catform", "-t 1 'K\xC3\xA4se/NONE.BBS'", 1},
      {"a missing folder named", "namefit", "'\xE6\x97\xA5\xE6\x9C\xAC/no/list.dir'", 1},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLineRun linux = runFromCommandLine(c.program, false, c.arguments, files, "work");
    const CommandLineRun windows =
        runFromCommandLine(c.program, true, withBackslashes(c.arguments), files, "work");
    EXPECT_EQ(linux.status, c.status) << linux.errors;
    EXPECT_EQ(windows.status, c.status) << windows.errors;
    EXPECT_EQ(windows.tree, linux.tree);
    EXPECT_EQ(windows.output, withBackslashes(linux.output));
    // Redirected, a message is UTF-8: the names in it as they were typed.
    // (Linux adds the folder a relative name was taken from; Windows does
    // not.)
    std::string linuxErrors = linux.errors;
    if (const std::size_t note = linuxErrors.find(" (in /"); note != std::string::npos) {
      linuxErrors.erase(note, linuxErrors.find(")\n", note) + 1 - note);
    }
    EXPECT_EQ(windows.errors, withBackslashes(linuxErrors));
  }
  // On a console, as its own characters.
  ScratchDirectory directory;
  TmuxTerminal terminal(commandFromCmd("catform") + " -t 1 'K\xC3\xA4se\\NONE.BBS'; exec sleep 120",
                        directory.path());
  EXPECT_TRUE(terminal.waitForText("catform: Path not found: K\xC3\xA4se\\NONE.BBS", 30000))
      << terminal.screen()[0];
}

TEST(WindowsPrograms, TypedNamesAreCreatedUpperCasedAccentsAndAll) {
  SKIP_UNLESS_RUNNABLE();
  ScratchDirectory directory;
  directory.write("\xC3\x89T\xC3\x89.DIR", kDirListing);  // ÉTÉ.DIR
  ScratchDirectory outside;
  outside.write("keys", "\x82t\x82.dir\n");  // été.dir in code page 437
  const std::string command = "cd " + shellQuoted(directory.path().string()) + " && " +
                              programCommand("namefit", true) + " < " +
                              shellQuoted((outside.path() / "keys").string()) + " > /dev/null";
  ASSERT_EQ(shell(command), 0);
  EXPECT_TRUE(directory.has("\xC3\x89T\xC3\x89.NEW"));   // ÉTÉ.NEW
  EXPECT_FALSE(directory.has("\xC3\xA9T\xC3\xA9.NEW"));  // not éTé.NEW
}

TEST(WindowsPrograms, SlashQuestionMarkIsHelp) {
  SKIP_UNLESS_RUNNABLE();
  for (const char* program : {"catform", "namefit"}) {
    SCOPED_TRACE(program);
    const CommandLineRun linux = runFromCommandLine(program, false, "--help", {}, ".");
    const CommandLineRun windows = runFromCommandLine(program, true, "'/?'", {}, ".");
    EXPECT_EQ(windows.status, 0);
    // Byte for byte: "\n" line ends, as on Linux and in the dialogue's stream.
    EXPECT_EQ(windows.output, linux.output);
  }
}

TEST(WindowsPrograms, CtrlCStopsALongRunFromTheCommandLineWithItsWorkFileWhole) {
  SKIP_UNLESS_RUNNABLE();
  ScratchDirectory directory;
  // A listing that never ends: the run is going on, however fast the
  // machine, until the Ctrl-C ends it.
  const std::string line = "FOO.ZIP         1234  01-01-93   The first file of a long listing\r\n";
  EndlessListing listing(directory.path() / "BIG.BBS", line);
  ASSERT_TRUE(listing.ok());
  FolderWatch watch(directory.path());
  // Ctrl-C reaches Wine as SIGINT, which the shell must outlive to write
  // the exit status.
  TmuxTerminal terminal(
      "trap : INT; wine " +
          shellQuoted(std::string(std::getenv("BBS_WINDOWS_PROGRAMS")) + "/catform.exe") +
          " -t 1 BIG.BBS; echo $? > EXIT.TMP; mv EXIT.TMP EXIT.TXT;"
          " exec sleep 120",
      directory.path());
  // Entries in the work listing, then Ctrl-C while the run goes on.
  const fs::path work = directory.path() / "TEMP.$$$";
  auto converting = [&] {
    std::error_code missing;
    return fs::file_size(work, missing) > 0 && !missing;
  };
  ASSERT_TRUE(
      watch.waitUntil(converting, std::chrono::steady_clock::now() + std::chrono::seconds(60)))
      << shownRows(terminal);
  terminal.press("C-c");
  const fs::path exitFile = directory.path() / "EXIT.TXT";
  ASSERT_TRUE(waitForFinishedFile(exitFile, 60000)) << shownRows(terminal);
  listing.stop();
  // Wine hands the shell the low byte of STATUS_CONTROL_C_EXIT (0xC000013A).
  EXPECT_EQ(fileBytes(exitFile), "58\n");
  for (const std::string& screenRow : terminal.screen()) {
    EXPECT_EQ(screenRow.find("NEW.DIR:"), std::string::npos) << "a summary after a stop";
  }
  EXPECT_FALSE(fs::exists(directory.path() / "NEW.DIR"));
  // The work listing holds whole lines only: each the entry of the line.
  const std::string written = directory.read("TEMP.$$$");
  ASSERT_FALSE(written.empty());
  const std::string entry = written.substr(0, written.find("\r\n") + 2);
  EXPECT_EQ(written.size() % entry.size(), 0u);
  EXPECT_EQ(written.substr(written.size() - entry.size()), entry);
}

/// Answers a key wait that first pauses and drops the keys typed before
/// it: presses the key until the text shows; false when it never does.
bool pressUntil(const TmuxTerminal& terminal, const std::string& key, const std::string& text) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    terminal.type(key);
    if (terminal.waitForText(text, 2000)) return true;
  }
  return false;
}

/// The row (from 0) of the screen's last row that holds the text; -1 when
/// none does.
int lastRowHolding(const std::vector<std::string>& screen, const std::string& text) {
  for (int row = static_cast<int>(screen.size()) - 1; row >= 0; --row) {
    if (screen[static_cast<std::size_t>(row)].find(text) != std::string::npos) return row;
  }
  return -1;
}

TEST(WindowsPrograms, CmdsPromptComesBelowTheScreenAfterEveryEnd) {
  SKIP_UNLESS_RUNNABLE();
  const struct {
    const char* name;
    const char* reply;            // to the name prompt
    const char* lastProgramText;  // the lowest text the program leaves
  } cases[] = {
      {"x", "x", "SELECT NUMBER FOR FILES.BBS TYPE :"},
      {"a failure", "none.bbs", "Hit any key to return to system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    TmuxTerminal terminal("wine cmd; exec sleep 120", directory.path());
    terminal.keysOnlyOnceRaw();
    const std::string prompt = windowsSpelling(directory.path()) + ">";
    ASSERT_TRUE(terminal.waitForText(prompt, 30000));
    // In double quotes, as a Windows user types a path that may hold blanks.
    terminal.type(
        "\"" + windowsSpelling(std::string(std::getenv("BBS_WINDOWS_PROGRAMS")) + "/catform.exe") +
        "\"");
    terminal.press("Enter");
    ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ?", 30000));
    terminal.type(c.reply);
    terminal.press("Enter");
    if (std::string(c.reply) != "x") {
      ASSERT_TRUE(terminal.waitForText("Hit any key to return to system", 30000));
      ASSERT_TRUE(pressUntil(terminal, "k", prompt)) << shownRows(terminal);
    }
    ASSERT_TRUE(terminal.waitForText(prompt, 30000)) << shownRows(terminal);
    const std::vector<std::string> screen = terminal.screen();
    const int programRow = lastRowHolding(screen, c.lastProgramText);
    ASSERT_GE(programRow, 0) << "the program's screen is gone";
    EXPECT_GT(lastRowHolding(screen, prompt), programRow);
    // Nothing of the screen has scrolled away.
    EXPECT_EQ(lastRowHolding(screen, "Distributed by"), 1) << shownRows(terminal);
  }
}

/// Presses the key until the program in the pane has ended (the exit file
/// is there), for a key wait that first pauses and drops the keys typed
/// before it; false when it never ends, or when the text shows meanwhile
/// (a second wait for a key).
bool pressUntilEnded(const TmuxTerminal& terminal, const std::string& key, const fs::path& exitFile,
                     const std::string& neverShown) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    terminal.type(key);
    if (waitForFinishedFile(exitFile, 2000)) return true;
    if (terminal.waitForText(neverShown, 0)) return false;
  }
  return false;
}

TEST(WindowsPrograms, AWindowOfItsOwnWaitsForOneKeyBelowTheScreen) {
  SKIP_UNLESS_RUNNABLE();
  // Started straight from Wine, the program is its console's only process,
  // as when it is started from the desktop.  An end that asks for a key
  // itself (a break, a failure report) is ended by that one key; the
  // regular end asks for one of its own.
  const struct {
    const char* name;
    const char* typed;    // at the name prompt
    const char* lastKey;  // tmux's name of the key pressed once it shows
    const char* keyWait;  // the line that asks for the key
    const char* neverShown;
    const char* programText;  // the program's last words
  } cases[] = {
      {"a break", "abc", "C-c", "Hit any key to return to system",
       "Press any key to close this window", "? abc*Break*"},
      {"a failure", "none.bbs", "Enter", "Hit any key to return to system",
       "Press any key to close this window", "File not found in module CATFORM"},
      {"the regular end", "x", "Enter", "Press any key to close this window",
       "Hit any key to return to system", "SELECT NUMBER FOR FILES.BBS TYPE :"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    // A break reaches Wine as SIGINT too, which the shell must outlive.
    TmuxTerminal terminal(
        "trap : INT; wine " +
            shellQuoted(std::string(std::getenv("BBS_WINDOWS_PROGRAMS")) + "/catform.exe") +
            "; echo $? > EXIT.TMP; mv EXIT.TMP EXIT.TXT; exec sleep 120",
        directory.path());
    terminal.keysOnlyOnceRaw();
    ASSERT_TRUE(terminal.waitForText("Name of .BBS File to Convert ?", 30000));
    terminal.type(c.typed);
    ASSERT_TRUE(terminal.waitForText(std::string("? ") + c.typed, 30000)) << shownRows(terminal);
    terminal.press(c.lastKey);
    ASSERT_TRUE(terminal.waitForText(c.keyWait, 30000)) << shownRows(terminal);
    const std::vector<std::string> screen = terminal.screen();
    if (std::string(c.keyWait) == "Press any key to close this window") {
      EXPECT_GT(lastRowHolding(screen, c.keyWait),
                lastRowHolding(screen, "SELECT NUMBER FOR FILES.BBS TYPE :"));
    }
    EXPECT_GE(lastRowHolding(screen, c.programText), 0) << shownRows(terminal);
    const fs::path exitFile = directory.path() / "EXIT.TXT";
    EXPECT_FALSE(fs::exists(exitFile)) << "ended without waiting for the key";
    ASSERT_TRUE(pressUntilEnded(terminal, "q", exitFile, c.neverShown)) << shownRows(terminal);
    EXPECT_EQ(fileBytes(exitFile), "0\n");
  }
}

// The command line's places and streams: a listing piped into "-", the
// output folder, and line feeds alone read with --lf, give the files and
// the summary of Linux.  (Failure messages differ: Linux names the folder.)
TEST(WindowsPrograms, CommandLineStandardInputOutputFolderAndLfAsOnLinux) {
  SKIP_UNLESS_RUNNABLE();
  const std::string filesBbs =
      "FOO.ZIP         1234  01-01-93   The first file\r\n"
      "                               | more on it\r\n"
      "BAR.ZIP         99    02-02-94   The second\r\n";
  struct Case {
    const char* name;
    const char* program;
    std::map<std::string, std::string> files;
    std::string arguments;  // for sh, after the program
    std::string input;      // a file of the folder piped in; "" for none
  } cases[] = {
      // clang-format off
      {"catform from a pipe", "catform", {{"FILES.BBS", filesBbs}}, "-t 1 -", "FILES.BBS"},
      {"namefit from a pipe, named", "namefit", {{"LIST.DIR", kDirListing}}, "--name=LIST.DIR -",
       "LIST.DIR"},
      {"namefit to an output folder", "namefit", {{"cd/LIST.DIR", kDirListing}, {"out/.keep", ""}},
       "-o out cd/LIST.DIR", ""},
      {"catform with --lf", "catform", {{"FILES.BBS", "A.ZIP 1 one\nB.ZIP 2 two\n"}},
       "-t 3 --lf FILES.BBS", ""},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> results[2];
    for (bool windows : {false, true}) {
      ScratchDirectory directory;
      for (const auto& [name, bytes] : c.files) {
        fs::create_directories((directory.path() / name).parent_path());
        directory.write(name, bytes);
      }
      ScratchDirectory outside;  // the stream stays out of the folder
      const std::string input = c.input.empty() ? "" : "cat " + shellQuoted(c.input) + " | ";
      const std::string command = "cd " + shellQuoted(directory.path().string()) + " && " + input +
                                  programCommand(c.program, windows) + " " + c.arguments + " > " +
                                  shellQuoted((outside.path() / "stream").string());
      EXPECT_EQ(shell(command), 0);
      results[windows] = directory.files();
      for (const char* folder : {"cd", "out"}) {
        if (!fs::is_directory(directory.path() / folder)) continue;
        for (const auto& [name, bytes] : filesIn(directory.path() / folder)) {
          results[windows][std::string(folder) + "/" + name] = bytes;
        }
      }
      // Byte for byte, but for the separator a summary puts after the
      // output folder: "\\" on Windows.  Its line ends in "\n" there too.
      const std::string stream = outside.read("stream");
      results[windows]["(the stream)"] = windows ? stream : withBackslashes(stream);
    }
    EXPECT_EQ(results[1], results[0]);
  }
}

/// The lines of a listing without their CR LF ends, as they are typed.
std::vector<std::string> typedLines(const std::string& listing) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < listing.size();) {
    const std::size_t end = listing.find("\r\n", start);
    lines.push_back(listing.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

/// The command for a pane that runs the Windows program from cmd with the
/// arguments, on the console's keyboard, then writes its exit status to
/// EXIT.TXT.  The terminal's own suspend character is switched off, so that
/// Ctrl-Z reaches the console as the key it is on Windows.
std::string consolePaneCommand(const std::string& program, const std::string& arguments) {
  return "stty susp undef; " + commandFromCmd(program) + " " + arguments +
         "; echo $? > EXIT.TMP; mv EXIT.TMP EXIT.TXT; exec sleep 120";
}

TEST(WindowsPrograms, AListingTypedAtTheConsoleEndsAtCtrlZAsOnLinux) {
  SKIP_UNLESS_RUNNABLE();
  // Typed a line at a time with the console's echo and editing; the line
  // that starts with Ctrl-Z ends the listing, and the run goes on as one
  // of the same bytes piped in on Linux (typed characters are code page
  // 437, each line ends in CR LF).
  struct Case {
    const char* name;
    const char* program;
    const char* arguments;
    std::string typed;    // UTF-8, as the operator types it
    std::string listing;  // the same as a code page 437 listing
    const char* warning;  // on the console, before the summary; "" for none
  };
  const Case cases[] = {
      {"catform, an accented letter and one code page 437 lacks", "catform", "-t 1 -",
       "FOO.ZIP         1234  01-01-93   Caf\xC3\xA9 au lait\r\n"
       "                               | \xE6\x97\xA5 more on it\r\n"
       "BAR.ZIP         99    02-02-94   The second\r\n",
       "FOO.ZIP         1234  01-01-93   Caf\x82 au lait\r\n"
       "                               | ? more on it\r\n"
       "BAR.ZIP         99    02-02-94   The second\r\n",
       "catform: stdin: 1 typed character with no code page 437 form became '?'"},
      {"namefit, named", "namefit", "--name=LIST.DIR -", kDirListing, kDirListing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Linux, the listing piped in.
    ScratchDirectory linuxFolder;
    ScratchDirectory outside;
    outside.write("listing", c.listing);
    const std::string command = "cd " + shellQuoted(linuxFolder.path().string()) + " && " +
                                programCommand(c.program, false) + " " + c.arguments + " < " +
                                shellQuoted((outside.path() / "listing").string()) + " > " +
                                shellQuoted((outside.path() / "out").string());
    ASSERT_EQ(shell(command), 0);
    const std::string summary = outside.read("out");
    ASSERT_FALSE(summary.empty());

    ScratchDirectory directory;
    FolderWatch watch(directory.path());
    TmuxTerminal terminal(consolePaneCommand(c.program, c.arguments), directory.path());
    // Keys typed once the copy of the listing is there reach the console
    // itself, never the terminal's own line discipline before Wine set it.
    ASSERT_TRUE(watch.waitFor("", std::chrono::steady_clock::now() + std::chrono::seconds(60)))
        << shownRows(terminal);
    // Wine's console sets the terminal raw only as the first read of the
    // console begins.
    ASSERT_TRUE(terminal.waitUntilRaw()) << shownRows(terminal);
    for (const std::string& line : typedLines(c.typed)) {
      terminal.type(line);
      terminal.press("Enter");
    }
    // The listing is not over until the Ctrl-Z line.
    const std::vector<std::string> lines = typedLines(c.typed);
    ASSERT_TRUE(terminal.waitForText(lines.back().substr(0, 20), 30000)) << shownRows(terminal);
    EXPECT_FALSE(fs::exists(directory.path() / "EXIT.TXT")) << shownRows(terminal);
    terminal.press("C-z");
    terminal.press("Enter");
    const fs::path exitFile = directory.path() / "EXIT.TXT";
    ASSERT_TRUE(waitForFinishedFile(exitFile, 60000)) << shownRows(terminal);
    EXPECT_EQ(fileBytes(exitFile), "0\n");
    const std::vector<std::string> screen = terminal.screen();
    const int summaryRow = lastRowHolding(screen, summary.substr(0, summary.size() - 1));
    EXPECT_GE(summaryRow, 0) << shownRows(terminal);
    if (*c.warning != '\0') {
      const int warningRow = lastRowHolding(screen, c.warning);
      EXPECT_GE(warningRow, 0) << shownRows(terminal);
      EXPECT_LT(warningRow, summaryRow);
    }
    // The same files, and nothing of the copy left.
    std::map<std::string, std::string> files = directory.files();
    files.erase("EXIT.TXT");
    EXPECT_EQ(files, linuxFolder.files());
  }
}

TEST(WindowsPrograms, CtrlCWhileAListingIsTypedEndsTheRunAndLeavesNothing) {
  SKIP_UNLESS_RUNNABLE();
  for (const char* program : {"catform", "namefit"}) {
    SCOPED_TRACE(program);
    ScratchDirectory directory;
    directory.write("CANARY.TXT", "canary\r\n");
    FolderWatch watch(directory.path());
    // Ctrl-C reaches Wine as SIGINT, which the shell must outlive.
    TmuxTerminal terminal(
        "trap : INT; wine " +
            shellQuoted(std::string(std::getenv("BBS_WINDOWS_PROGRAMS")) + "/" + program + ".exe") +
            (std::string(program) == "catform" ? " -t 1 -" : " -") +
            "; echo $? > EXIT.TMP; mv EXIT.TMP EXIT.TXT; exec sleep 120",
        directory.path());
    // The copy of the listing comes first; keys typed then reach the
    // console.
    ASSERT_TRUE(watch.waitFor("", std::chrono::steady_clock::now() + std::chrono::seconds(60)))
        << shownRows(terminal);
    ASSERT_TRUE(terminal.waitUntilRaw()) << shownRows(terminal);
    terminal.type("FOO.ZIP FOO.ZIP 'System' The first file");
    terminal.press("Enter");
    terminal.type("BAR.ZIP half a line");
    // Its echo shows that the program reads the console.
    ASSERT_TRUE(terminal.waitForText("BAR.ZIP half a line", 30000)) << shownRows(terminal);
    terminal.press("C-c");
    const fs::path exitFile = directory.path() / "EXIT.TXT";
    ASSERT_TRUE(waitForFinishedFile(exitFile, 60000)) << shownRows(terminal);
    // Wine hands the shell the low byte of STATUS_CONTROL_C_EXIT (0xC000013A).
    EXPECT_EQ(fileBytes(exitFile), "58\n");
    std::map<std::string, std::string> files = directory.files();
    files.erase("EXIT.TXT");
    const std::map<std::string, std::string> before = {{"CANARY.TXT", "canary\r\n"}};
    EXPECT_EQ(files, before);
  }
}

TEST(WindowsPrograms, AKilledRunLeavesNoCopyOfStandardInput) {
  SKIP_UNLESS_RUNNABLE();
  for (const char* program : {"catform", "namefit"}) {
    SCOPED_TRACE(program);
    ScratchDirectory directory;
    FolderWatch watch(directory.path());
    ChildStart start;
    start.arguments = {"wine",
                       std::string(std::getenv("BBS_WINDOWS_PROGRAMS")) + "/" + program + ".exe"};
    if (std::string(program) == "catform")
      start.arguments.insert(start.arguments.end(), {"-t", "1"});
    start.arguments.push_back("-");
    start.folder = directory.path();
    start.input = ChildStream::Held;  // the listing never ends while the test holds it
    start.output = ChildStream::Pipe;
    start.errors = ChildStream::LikeOutput;
    ChildProcess run(start);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.sendInput("FOO.ZIP         1234  01-01-93   The first file\r\n"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The copy is there, with what was sent so far.
    ASSERT_TRUE(watch.waitUntil(
        [&] {
          const std::map<std::string, std::string> files = directory.files();
          return files.size() == 1 && !files.begin()->second.empty();
        },
        deadline))
        << run.output();
    run.kill();  // SIGKILL: nothing of the program runs again
    // Windows, here Wine's server, deletes it with the process's handles.
    EXPECT_TRUE(watch.waitUntil([&] { return directory.files().empty(); }, deadline))
        << directory.files().begin()->first;
  }
}

}  // namespace
}  // namespace bbs::testing
