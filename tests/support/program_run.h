// Whole-program test support: a scratch directory, files put into it and
// read back as bytes, and a run of one of the built programs in it with keys
// piped to its standard input and its standard output captured.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bbs::testing {

/// Files by name (or by path below a folder) to their bytes.
using Files = std::map<std::string, std::string>;

/// A fresh directory under the system's temporary folder, removed with all
/// it holds when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// Writes the bytes to the named file in the directory.
  void write(const std::string& name, const std::string& bytes) const;
  /// The bytes of the named file; fails the test when it is missing.
  std::string read(const std::string& name) const;
  /// True when the directory holds a file of exactly this name.
  bool has(const std::string& name) const;
  /// Every file in the directory, name to bytes.
  Files files() const;

 private:
  std::filesystem::path path_;
};

/// The bytes of any file; empty when it is missing.
std::string fileBytes(const std::filesystem::path& path);

/// Every file in the folder, name to bytes.
Files filesIn(const std::filesystem::path& folder);

/// Every file under the folder, in its sub-folders too, by its path below
/// the folder (with "/" between folders).
Files filesUnder(const std::filesystem::path& folder);

/// Writes each file to its path below the folder, making the sub-folders
/// it names; fails the test when one cannot be written.
void putFiles(const std::filesystem::path& folder, const Files& files);

/// The names of the files in the folder written beside their names
/// (".~..."): an output's replacement not yet in place, a commit's note.
std::vector<std::string> replacementsIn(const std::filesystem::path& folder);

/// Waits until the file exists and ends in a line end, as the files a shell
/// command writes once its program has ended do; false after
/// timeoutMilliseconds.
bool waitForFinishedFile(const std::filesystem::path& path, int timeoutMilliseconds = 20000);

/// Waits for the exit status that a shell writes to the file once the
/// program it ran has ended (`program; echo $? > status.txt`); -1 when none
/// came within 20 seconds.
int waitForExitStatus(const std::filesystem::path& statusFile);

/// Waits for the end of a program that a shell ran in the folder and then
/// noted: its exit status in status.txt, then the terminal's modes in
/// after.txt (`program; echo $? > status.txt; stty ... > after.txt`); the
/// exit status, -1 when none came.  A missing after.txt fails the test.
int waitForNotedEnd(const std::filesystem::path& folder);

/// Waits for the process id that a shell noted in pid.txt in the folder;
/// 0 when none came, which fails the test.
int waitForNotedProcessId(const std::filesystem::path& folder);

/// What a program run left behind.
struct ProgramResult {
  int exitCode = -1;   // -1 when it did not exit normally
  std::string output;  // everything written to standard output
  int endSignal = 0;   // the signal that ended it (RunningProgram only)
  std::string errors;  // everything written to standard error (RunningProgram only)
};

/// Path of a built program ("catform", "namefit").
std::string programPath(const std::string& program);

/// Path of a file of the shared corpus of real listings.
std::string corpusPath(const std::string& name);

/// The bytes of a file of the corpus; fails the test when it is missing.
std::string corpusBytes(const std::string& name);

/// True when the corpus of real listings is beside the project; the tests
/// that read it skip themselves, with a message, when it is not.
bool corpusAvailable();

/// Where a program run sends its standard output.
enum class ProgramOutput {
  Captured,    // a pipe the test reads to the end (ProgramResult::output)
  Closed,      // descriptor 1 closed before the program starts
  ReaderGone,  // a pipe whose reading end is already closed
};

/// Runs the program in the directory with the keys as its standard input
/// and standard output to a pipe (neither a terminal); waits at most
/// timeoutSeconds, then kills it and reports exitCode -1.
ProgramResult runProgramIn(const ScratchDirectory& directory, const std::string& program,
                           const std::string& keys, int timeoutSeconds = 60);

/// runProgramIn in any directory, with the standard output as told; the
/// result's output is empty unless it is Captured.
ProgramResult runProgramIn(const std::filesystem::path& directory, const std::string& program,
                           const std::string& keys, ProgramOutput output, int timeoutSeconds = 60);

struct ChildStart;

/// Runs the program in the directory with the keys as its standard input,
/// the start first completed by `complete` (where its output goes, a limit,
/// a command put before the program), and checks its sanitizer reports;
/// waits at most timeoutSeconds, then kills it and reports exitCode -1.
ProgramResult runProgramWith(const std::filesystem::path& directory, const std::string& program,
                             const std::string& keys,
                             const std::function<void(ChildStart& start)>& complete,
                             int timeoutSeconds);

class ChildProcess;
class SanitizerReports;

/// Where a running program's screen goes.
enum class RunningScreen {
  Redirected,  // keys from a file, standard output into a file
  Terminal,    // an 80x25 pseudo-terminal of its own (TERM=xterm), the keys typed on it
};

/// A program started in a directory and left to run while the test looks
/// at it or signals it: keys from a file, standard output and standard
/// error into files, each of its own, so that nothing the test does can
/// block the program (or, asked for, on a terminal of its own, which the
/// test can hold).  Killed with its process group, if it still runs, when
/// the object goes.
class RunningProgram {
 public:
  RunningProgram(const std::filesystem::path& directory, const std::string& program,
                 const std::string& keys);
  /// The same with arguments, as a run from the command line has, and the
  /// screen where told.
  RunningProgram(const std::filesystem::path& directory, const std::string& program,
                 const std::string& keys, const std::vector<std::string>& arguments,
                 RunningScreen screen = RunningScreen::Redirected);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  /// The program's process id (also its process group's).
  pid_t processId() const;
  /// The device of its terminal; empty when its screen is redirected.
  const std::string& terminalPath() const;

  /// Waits at most timeoutMilliseconds for the end: its exit code or the
  /// signal that ended it, and its output.  exitCode -1 and endSignal 0
  /// while it still runs.
  ProgramResult wait(int timeoutMilliseconds);

 private:
  std::unique_ptr<SanitizerReports> reports_;
  std::unique_ptr<ChildProcess> child_;
};

}  // namespace bbs::testing
