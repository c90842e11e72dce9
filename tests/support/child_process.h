// Test support: the one way the tests start another process.  A child is
// started from its arguments (a program name without "/" is looked up on
// the PATH), or runs a function of the test in the forked process, with
// settings laid over the test's environment or taken out of it, in a
// folder, with each standard stream as told or all three on a
// pseudo-terminal of its own.  It runs in a process group of its own, and
// every kill is the group's, so that what it started in turn (a shell's
// commands, Wine's helpers) goes with it.  Waiting is on the child's end and
// its pipes' ends, never on a clock's tick (except on a kernel without
// pidfds, where the wait looks every 2 ms).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bbs::testing {

/// The program's full path from the folders of the PATH ("/usr/bin:/bin"
/// when it is unset); the name as it is when it holds a "/"; empty when no
/// folder holds such a program.
std::string findOnPath(const std::string& program);

/// Where one of a child's standard streams comes from or goes.
enum class ChildStream {
  Inherited,   // the test's own
  Nothing,     // /dev/null
  Bytes,       // standard input only: ChildStart::inputBytes, from a file
  File,        // output only: a file of its own, read once the child has ended
  Pipe,        // output only: a pipe read while the child runs, to its end
  LikeOutput,  // standard error only: wherever standard output goes
  Closed,      // closed before the program starts
  ReaderGone,  // output only: a pipe whose reading end is already closed
  Held,        // standard input only: a pipe the test writes to (sendInput) and closes
};

/// The size of a child's pseudo-terminal.
struct TerminalSize {
  int columns = 80;
  int rows = 25;
};

/// How a child is started.
struct ChildStart {
  std::vector<std::string> arguments;  // the program first
  // In place of a program: a function run in the forked process, its
  // result the child's exit code; the descriptors an exec would close are
  // closed first.  It may make only the calls that are safe after a fork
  // (open, fcntl, read, write and the like).
  std::function<int()> work;
  std::vector<std::string> settings;  // "NAME=value", over the test's environment
  std::vector<std::string> unset;     // names taken out of the environment
  std::filesystem::path folder;       // its working folder; empty: the test's
  ChildStream input = ChildStream::Nothing;
  std::string inputBytes;  // standard input, for ChildStream::Bytes
  ChildStream output = ChildStream::Nothing;
  ChildStream errors = ChildStream::Inherited;
  long dataLimit = 0;  // its RLIMIT_DATA in bytes; 0 for none
  // A pseudo-terminal of its own in place of all three streams: the child
  // leads a session of its own with it as its controlling terminal; the
  // test types with sendInput() and reads output().
  std::optional<TerminalSize> terminal;
};

/// A started child, waited for or killed; killed with its group and
/// reaped, if it still runs, when the object goes.
class ChildProcess {
 public:
  /// Starts the child; started() is false when it could not be (no such
  /// program, no pipe, file, terminal or process to be had).  A program
  /// that cannot be carried out once started ends with exit code 127.
  explicit ChildProcess(const ChildStart& start);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// True when the child was started.
  bool started() const { return process_ > 0; }
  /// The child's process id (also its group's), or -1 when not started.
  pid_t processId() const { return process_; }
  /// The device of the child's pseudo-terminal; empty when it has none.
  const std::string& terminalPath() const { return terminalPath_; }

  /// Waits until the child has ended and its piped streams are at their
  /// end, or until the deadline; true when it has ended (false at the
  /// deadline, the child left running, and for a child never started).
  bool waitUntil(std::chrono::steady_clock::time_point deadline);

  /// Waits until a piped standard output (or the terminal) holds the text
  /// at or after the offset `from` (a ready line), the child has ended, or
  /// the deadline has passed; true when it holds it.
  bool waitForOutput(const std::string& text, std::chrono::steady_clock::time_point deadline,
                     std::size_t from = 0);

  /// Writes the bytes to a held standard input or types them on the
  /// terminal; false when they cannot all go (there is neither, it is
  /// closed, or the child has closed its end), never a SIGPIPE.
  bool sendInput(const std::string& bytes);
  /// Closes a held standard input: the child reads its end.
  void closeInput();

  /// Kills the child's process group and reaps the child, if it still runs.
  void kill();

  /// True once the child has ended and its streams are read.
  bool ended() const { return ended_; }
  /// Its exit code once ended; -1 when it has not exited normally.
  int exitCode() const;
  /// The signal that ended it; 0 when none did.
  int endSignal() const;
  /// What it wrote to standard output, if captured (File or Pipe), so far.
  const std::string& output() const { return output_; }
  /// What it wrote to standard error, if captured (File or Pipe), so far.
  const std::string& errors() const { return errors_; }

 private:
  bool waitFor(std::chrono::steady_clock::time_point deadline, const std::string* text,
               std::size_t from);
  bool reap(bool block);
  void readPipe(int& pipe, std::string& into);
  void finish();

  pid_t process_ = -1;
  int processHandle_ = -1;  // a pidfd, readable once the child has ended; -1 without
  bool reaped_ = false;     // waitpid() has taken the child's status
  int status_ = 0;          // that status
  bool ended_ = false;      // reaped and every pipe at its end, files read
  int outputPipe_ = -1;     // reading ends of the piped streams (or the terminal's
  int errorPipe_ = -1;      // master), open until their end
  int inputEnd_ = -1;       // where sendInput writes: a held pipe or the terminal's master
  int outputFile_ = -1;     // the captured files, already unlinked
  int errorFile_ = -1;
  std::string output_;
  std::string errors_;
  std::string terminalPath_;
};

/// What a child waited for left behind.
struct ChildRun {
  int exitCode = -1;      // -1 when it did not exit normally by the deadline
  int endSignal = 0;      // the signal that ended it, if one did
  bool timedOut = false;  // the deadline passed and its group was killed
  std::string output;     // standard output, if captured
  std::string errors;     // standard error, if captured
};

/// Starts the child and waits for its end; at the deadline kills its
/// process group and reports it timed out (exit code -1); a child that
/// could not be started gives exit code -1 and nothing else.
ChildRun runChild(const ChildStart& start, std::chrono::milliseconds deadline);

}  // namespace bbs::testing
