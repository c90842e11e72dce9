#include "tests/support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/sanitizer_report.h"

namespace bbs::testing {

namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory() {
  std::random_device random;
  for (;;) {
    path_ = fs::temp_directory_path() /
            ("bbs-test-" + std::to_string(::getpid()) + "-" +
             std::to_string(random()));
    if (fs::create_directory(path_)) break;
  }
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void ScratchDirectory::write(const std::string& name,
                             const std::string& bytes) const {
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

std::map<std::string, std::string> ScratchDirectory::files() const { return filesIn(path_); }

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::map<std::string, std::string> filesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = fileBytes(entry.path());
  }
  return files;
}

bool waitForFinishedFile(const fs::path& path, int timeoutMilliseconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  do {
    const std::string bytes = fileBytes(path);
    if (!bytes.empty() && bytes.back() == '\n') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

int waitForExitStatus(const fs::path& statusFile) {
  if (!waitForFinishedFile(statusFile)) return -1;
  return std::atoi(fileBytes(statusFile).c_str());
}

std::string programPath(const std::string& program) {
  return std::string(PROGRAM_DIR) + "/" + program;
}

std::string corpusPath(const std::string& name) {
  return std::string(CORPUS_DIR) + "/" + name;
}

std::string corpusBytes(const std::string& name) {
  EXPECT_TRUE(fs::is_regular_file(corpusPath(name))) << "missing " << corpusPath(name);
  return fileBytes(corpusPath(name));
}

bool corpusAvailable() { return fs::is_directory(CORPUS_DIR); }

ProgramResult runProgramIn(const ScratchDirectory& directory,
                           const std::string& program, const std::string& keys,
                           int timeoutSeconds) {
  return runProgramIn(directory.path(), program, keys, ProgramOutput::Captured,
                      timeoutSeconds);
}

ProgramResult runProgramIn(const fs::path& directory, const std::string& program,
                           const std::string& keys, ProgramOutput output,
                           int timeoutSeconds) {
  // Keys go through a file rather than a pipe so that a program that stops
  // reading early can never block the test.
  const fs::path keyFile =
      directory.parent_path() / (directory.filename().string() + ".keys");
  {
    std::ofstream out(keyFile, std::ios::binary | std::ios::trunc);
    out << keys;
  }
  int outputPipe[2];
  if (::pipe(outputPipe) != 0) return {};
  const std::string path = programPath(program);
  SanitizerReports reports(program);
  char* const* environment = reports.environment();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    const int input = ::open(keyFile.c_str(), O_RDONLY);
    ::dup2(input, 0);
    if (input != 0) ::close(input);
    ::dup2(outputPipe[1], 1);
    ::close(outputPipe[0]);
    ::close(outputPipe[1]);
    if (output == ProgramOutput::Closed) ::close(1);
    // The writer must meet a pipe without a reader, with the usual
    // SIGPIPE, as a program piped into one that has gone would.
    if (output == ProgramOutput::ReaderGone) ::signal(SIGPIPE, SIG_DFL);
    char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
    ::execve(path.c_str(), arguments, environment);
    ::_exit(127);
  }
  ::close(outputPipe[1]);
  if (output != ProgramOutput::Captured) {
    ::close(outputPipe[0]);
    outputPipe[0] = -1;
  }
  ProgramResult result;
  if (outputPipe[0] >= 0) ::fcntl(outputPipe[0], F_SETFL, O_NONBLOCK);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  bool exited = false;
  char buffer[65536];
  for (;;) {
    if (outputPipe[0] >= 0) {
      const ssize_t got = ::read(outputPipe[0], buffer, sizeof buffer);
      if (got > 0) {
        result.output.append(buffer, static_cast<std::size_t>(got));
        continue;
      }
      if (got == 0) {  // the program closed its output: collect its status
        exited = ::waitpid(child, &status, 0) == child;
        break;
      }
    } else if (::waitpid(child, &status, WNOHANG) == child) {
      exited = true;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (outputPipe[0] >= 0) ::close(outputPipe[0]);
  fs::remove(keyFile);
  if (exited && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  reports.check();
  return result;
}

RunningProgram::RunningProgram(const fs::path& directory, const std::string& program,
                               const std::string& keys)
    : RunningProgram(directory, program, keys, {}) {}

RunningProgram::RunningProgram(const fs::path& directory, const std::string& program,
                               const std::string& keys, const std::vector<std::string>& arguments)
    : keyFile_(directory.parent_path() / (directory.filename().string() + ".keys")),
      outputFile_(directory.parent_path() / (directory.filename().string() + ".output")),
      reports_(std::make_unique<SanitizerReports>(program)) {
  {
    std::ofstream out(keyFile_, std::ios::binary | std::ios::trunc);
    out << keys;
  }
  const std::string path = programPath(program);
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  char* const* environment = reports_->environment();
  process_ = ::fork();
  if (process_ == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    const int input = ::open(keyFile_.c_str(), O_RDONLY);
    const int output = ::open(outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (input < 0 || output < 0) ::_exit(127);
    ::dup2(input, 0);
    ::dup2(output, 1);
    ::execve(path.c_str(), argv.data(), environment);
    ::_exit(127);
  }
}

RunningProgram::~RunningProgram() {
  if (process_ > 0 && !ended_) {
    ::kill(process_, SIGKILL);
    ::waitpid(process_, nullptr, 0);
  }
  std::error_code ignored;
  fs::remove(keyFile_, ignored);
  fs::remove(outputFile_, ignored);
}

ProgramResult RunningProgram::wait(int timeoutMilliseconds) {
  ProgramResult result;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (!ended_) {
    if (::waitpid(process_, &status_, WNOHANG) == process_) {
      ended_ = true;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) return result;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (WIFEXITED(status_)) result.exitCode = WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) result.endSignal = WTERMSIG(status_);
  result.output = fileBytes(outputFile_);
  reports_->check();
  return result;
}

}  // namespace bbs::testing
