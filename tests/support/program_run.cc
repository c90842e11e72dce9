/*
 * Runs built programs for tests and gathers what they leave behind: exit code, output and files.
 * The blocking runs go through runProgramWith, which prepares a ChildStart, lets its caller adjust
 * it, and checks the sanitizer's reports after the run. RunningProgram splits the same work in
 * two, starting the child in its constructor and collecting the result in wait, so that a test can
 * act in between. The file helpers read folders into Files maps, and the waiting helpers take a
 * trailing newline as the sign that a file is complete.
 */
#include "tests/support/program_run.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/file_events.h"
#include "tests/support/sanitizer_report.h"

namespace bbs::testing {

namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory() {
  std::random_device random;
  for (;;) {
    // The process id keeps test processes running side by side apart, and the random number does
    // so for the folders of one process. create_directory returns false when the folder is already
    // there, and the loop then draws another number.
    path_ = fs::temp_directory_path() /
            ("bbs-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
    if (fs::create_directory(path_)) break;
  }
}

ScratchDirectory::~ScratchDirectory() {
  // Given an error code, remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void ScratchDirectory::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchDirectory::read(const std::string& name) const {
  EXPECT_TRUE(fs::exists(path_ / name)) << "missing file " << name;
  return fileBytes(path_ / name);
}

bool ScratchDirectory::has(const std::string& name) const {
  return fs::is_regular_file(path_ / name);
}

Files ScratchDirectory::files() const { return filesIn(path_); }

// A file that cannot be opened gives an empty string, just as an empty file does; callers that
// must tell the two apart check for the file first, as read and corpusBytes do.
std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

Files filesIn(const fs::path& folder) {
  Files files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = fileBytes(entry.path());
  }
  return files;
}

Files filesUnder(const fs::path& folder) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      // The key is the path below the folder with forward slashes, such as sub/a.txt, a form
      // putFiles accepts as a name.
      files[fs::relative(entry.path(), folder).generic_string()] = fileBytes(entry.path());
    }
  }
  return files;
}

void putFiles(const fs::path& folder, const Files& files) {
  for (const auto& [name, bytes] : files) {
    fs::create_directories((folder / name).parent_path());
    std::ofstream out(folder / name, std::ios::binary);
    out << bytes;
    // Closing flushes the buffer, so a write that fails at the very end shows in the stream's
    // state tested next. A failed assertion returns from putFiles, leaving the remaining files
    // unwritten.
    out.close();
    ASSERT_TRUE(out) << "cannot write " << (folder / name).string();
  }
}

bool waitForFinishedFile(const fs::path& path, int timeoutMilliseconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  // Woken by the kernel at each file made or written in its folder.
  FolderWatch watch(path.parent_path().empty() ? fs::path(".") : path.parent_path());
  return watch.waitUntil(
      [&] {
        const std::string bytes = fileBytes(path);
        // The last byte decides: a file holding 0 and a newline is finished, while an empty one,
        // or one holding 12 without a newline, may still be in the middle of a write.
        return !bytes.empty() && bytes.back() == '\n';
      },
      deadline);
}

int waitForExitStatus(const fs::path& statusFile) {
  // Without this check a file that never came would read as status 0, since atoi gives 0 for empty
  // text, and would pass for a successful end.
  if (!waitForFinishedFile(statusFile)) return -1;
  return std::atoi(fileBytes(statusFile).c_str());
}

int waitForNotedEnd(const fs::path& folder) {
  // A missing after.txt fails the test but does not end the function, so the status is still
  // waited for and returned.
  EXPECT_TRUE(waitForFinishedFile(folder / "after.txt"));
  return waitForExitStatus(folder / "status.txt");
}

int waitForNotedProcessId(const fs::path& folder) {
  EXPECT_TRUE(waitForFinishedFile(folder / "pid.txt"));
  return std::atoi(fileBytes(folder / "pid.txt").c_str());
}

std::string programPath(const std::string& program) {
  return std::string(PROGRAM_DIR) + "/" + program;
}

std::string corpusPath(const std::string& name) { return std::string(CORPUS_DIR) + "/" + name; }

std::string corpusBytes(const std::string& name) {
  EXPECT_TRUE(fs::is_regular_file(corpusPath(name))) << "missing " << corpusPath(name);
  return fileBytes(corpusPath(name));
}

bool corpusAvailable() { return fs::is_directory(CORPUS_DIR); }

ProgramResult runProgramIn(const ScratchDirectory& directory, const std::string& program,
                           const std::string& keys, int timeoutSeconds) {
  return runProgramIn(directory.path(), program, keys, ProgramOutput::Captured, timeoutSeconds);
}

ProgramResult runProgramWith(const fs::path& directory, const std::string& program,
                             const std::string& keys,
                             const std::function<void(ChildStart& start)>& complete,
                             int timeoutSeconds) {
  // Keys come from a file rather than a pipe so that a program that stops
  // reading early can never block the test.
  SanitizerReports reports(program);
  ChildStart start;
  start.arguments = {programPath(program)};
  start.settings = reports.settings();
  start.folder = directory;
  start.input = ChildStream::Bytes;
  start.inputBytes = keys;
  // Called after the defaults are set, so the caller's changes win; runMeasuringPeakMemory relies
  // on the program's path being in arguments already when it inserts the time program in front.
  complete(start);
  const ChildRun run = runChild(start, std::chrono::seconds(timeoutSeconds));
  ProgramResult result;
  result.exitCode = run.exitCode;
  result.output = run.output;
  reports.check();
  return result;
}

ProgramResult runProgramIn(const fs::path& directory, const std::string& program,
                           const std::string& keys, ProgramOutput output, int timeoutSeconds) {
  const auto complete = [output](ChildStart& start) {
    // The writer meets a pipe without a reader with the usual SIGPIPE, as
    // a program piped into one that has gone would.
    start.output = output == ProgramOutput::Captured ? ChildStream::Pipe
                   : output == ProgramOutput::Closed ? ChildStream::Closed
                                                     : ChildStream::ReaderGone;
    start.errors = ChildStream::Inherited;
  };
  return runProgramWith(directory, program, keys, complete, timeoutSeconds);
}

RunningProgram::RunningProgram(const fs::path& directory, const std::string& program,
                               const std::string& keys)
    : RunningProgram(directory, program, keys, {}) {}

RunningProgram::RunningProgram(const fs::path& directory, const std::string& program,
                               const std::string& keys, const std::vector<std::string>& arguments,
                               RunningScreen screen)
    : reports_(std::make_unique<SanitizerReports>(program)) {
  ChildStart start;
  start.arguments = {programPath(program)};
  start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
  // The settings come from reports_, which must therefore exist before the child starts; it is a
  // member because its check has to wait until the program has ended, in wait.
  start.settings = reports_->settings();
  start.folder = directory;
  if (screen == RunningScreen::Terminal) {
    start.terminal = TerminalSize{80, 25};
    start.settings.push_back("TERM=xterm");
  } else {
    start.input = ChildStream::Bytes;
    start.inputBytes = keys;
    start.output = ChildStream::File;
    start.errors = ChildStream::File;
  }
  child_ = std::make_unique<ChildProcess>(start);
  // Typed ahead: the terminal keeps the keys until the program reads them.
  if (screen == RunningScreen::Terminal) child_->sendInput(keys);
}

RunningProgram::~RunningProgram() = default;

pid_t RunningProgram::processId() const { return child_->processId(); }

const std::string& RunningProgram::terminalPath() const { return child_->terminalPath(); }

ProgramResult RunningProgram::wait(int timeoutMilliseconds) {
  ProgramResult result;
  if (!child_->waitUntil(std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(timeoutMilliseconds))) {
    // Past the deadline the result keeps its default values; output is copied and the reports are
    // checked only once the child has ended.
    return result;
  }
  result.exitCode = child_->exitCode();
  result.endSignal = child_->endSignal();
  result.output = child_->output();
  result.errors = child_->errors();
  reports_->check();
  return result;
}

std::vector<std::string> replacementsIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The prefix alone decides, so a folder whose name starts with .~ is listed too.
    if (name.starts_with(".~")) names.push_back(name);
  }
  return names;
}

}  // namespace bbs::testing
