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

#include "tests/support/program_run.h"
#include "tests/support/tmux_terminal.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

/// Why the tests cannot run here; empty when they can.
std::string whyNotRunnable() {
  const char* programs = std::getenv("BBS_WINDOWS_PROGRAMS");
  if (programs == nullptr || *programs == '\0') {
    return "BBS_WINDOWS_PROGRAMS is not set: make test-windows runs these";
  }
  if (std::getenv("WINEPREFIX") == nullptr) return "no WINEPREFIX given";
  if (std::system("command -v wine >/dev/null 2>&1") != 0) return "Wine is not installed";
  if (!tmuxAvailable()) return "no tmux";
  return "";
}

#define SKIP_UNLESS_RUNNABLE()                                    \
  do {                                                            \
    if (const std::string why = whyNotRunnable(); !why.empty()) { \
      GTEST_SKIP() << why;                                        \
    }                                                             \
  } while (false)

std::string quoted(const std::string& text) { return "'" + text + "'"; }

/// The command that runs one build's program; the Windows one under Wine.
std::string programCommand(const std::string& program, bool windows) {
  if (!windows) return quoted(programPath(program));
  return "wine " + quoted(std::string(std::getenv("BBS_WINDOWS_PROGRAMS")) + "/" + program +
                          ".exe");
}

/// The command for a tmux pane: the program, then its exit status in
/// EXIT.TXT, then the pane kept as the program left it.
std::string paneCommand(const std::string& program, bool windows) {
  return programCommand(program, windows) +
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
                  const std::function<void(const TmuxTerminal&)>& operatorActs,
                  int columns = 80) {
  ScratchDirectory directory;
  for (const auto& [name, bytes] : files) directory.write(name, bytes);
  TmuxTerminal terminal(paneCommand(program, windows), directory.path(), columns, 25);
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
  const std::string command = "cd " + quoted(folder.path().string()) +
                              " && wine cmd /c RNAME.BAT > ../cmd-output.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << fileBytes(folder.path().parent_path() /
                                                          "cmd-output.txt");
  std::map<std::string, std::string> renamed = folder.files();
  renamed.erase("RNAME.BAT");
  const std::map<std::string, std::string> expected = {{"A_B.TXT", "A~B.TXT"},
                                                       {"P_Q.TXT", "P%Q.TXT"},
                                                       // "&" is left to RNAME.SH
                                                       {"X&Y.ZIP", "X&Y.ZIP"},
                                                       {"PLAIN.ZIP", "PLAIN.ZIP"}};
  EXPECT_EQ(renamed, expected);
}

TEST(WindowsPrograms, ConsoleNarrowerThan80ColumnsIsRefused) {
  SKIP_UNLESS_RUNNABLE();
  const PaneRun run = runInPane(
      "catform", true, {{"FILES.BBS", "A.ZIP 1 01-01-93 x\r\n"}}, [](const TmuxTerminal&) {},
      79);
  EXPECT_EQ(run.exitStatus, "1\n");
  EXPECT_NE(run.screen[0].find("The console is 79x25; this program needs 80x25."),
            std::string::npos)
      << run.screen[0];
  EXPECT_EQ(run.files.size(), 1u);  // nothing touched
}

TEST(WindowsPrograms, PipedKeysGiveTheStreamAndFilesOfLinux) {
  SKIP_UNLESS_RUNNABLE();
  struct Case {
    const char* program;
    std::map<std::string, std::string> files;
    std::string keys;
  };
  const Case cases[] = {
      {"catform", {{"LIST.BBS", "FOO.ZIP         1234  01-01-93   The first file\r\n"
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
      const std::string command = "cd " + quoted(directory.path().string()) + " && cat " +
                                  quoted((outside.path() / "keys").string()) + " | " +
                                  programCommand(c.program, windows) + " > " +
                                  quoted((outside.path() / "stream").string());
      EXPECT_EQ(std::system(command.c_str()), 0);
      results[windows] = directory.files();
      results[windows]["(the stream)"] = outside.read("stream");
    }
    EXPECT_EQ(results[1], results[0]);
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
      {"catform from a pipe", "catform", {{"FILES.BBS", filesBbs}}, "-t 1 -", "FILES.BBS"},
      {"namefit from a pipe, named", "namefit", {{"LIST.DIR", kDirListing}}, "--name=LIST.DIR -",
       "LIST.DIR"},
      {"namefit to an output folder", "namefit", {{"cd/LIST.DIR", kDirListing}, {"out/.keep", ""}},
       "-o out cd/LIST.DIR", ""},
      {"catform with --lf", "catform", {{"FILES.BBS", "A.ZIP 1 one\nB.ZIP 2 two\n"}},
       "-t 3 --lf FILES.BBS", ""},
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
      const std::string input = c.input.empty() ? "" : "cat " + quoted(c.input) + " | ";
      const std::string command = "cd " + quoted(directory.path().string()) + " && " + input +
                                  programCommand(c.program, windows) + " " + c.arguments + " > " +
                                  quoted((outside.path() / "stream").string());
      EXPECT_EQ(std::system(command.c_str()), 0);
      results[windows] = directory.files();
      for (const char* folder : {"cd", "out"}) {
        if (!fs::is_directory(directory.path() / folder)) continue;
        for (const auto& [name, bytes] : filesIn(directory.path() / folder)) {
          results[windows][std::string(folder) + "/" + name] = bytes;
        }
      }
      // The Windows summary ends its line as Windows text does.
      std::string stream = outside.read("stream");
      if (windows && stream.ends_with("\r\n")) stream.erase(stream.size() - 2, 1);
      results[windows]["(the stream)"] = stream;
    }
    EXPECT_EQ(results[1], results[0]);
  }
}

}  // namespace
}  // namespace bbs::testing
