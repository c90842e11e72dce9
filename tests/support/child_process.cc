#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#if __has_include(<sys/syscall.h>)
#include <sys/syscall.h>  // SYS_pidfd_open, where the system has it
#endif
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace bbs::testing {

namespace fs = std::filesystem;

namespace {

/// Makes a pipe whose ends close on exec; false when none can be made.
/// pipe2 sets that at once; macOS has no pipe2, and there the ends get it
/// just after.
bool closeOnExecPipe(int ends[2]) {
#ifdef __APPLE__
  if (::pipe(ends) != 0) return false;
  for (int end = 0; end < 2; ++end) ::fcntl(ends[end], F_SETFD, FD_CLOEXEC);
  return true;
#else
  return ::pipe2(ends, O_CLOEXEC) == 0;
#endif
}

/// True when the path names a file the test may carry out (not a folder).
bool isProgram(const std::string& path) {
  struct stat status;
  return ::access(path.c_str(), X_OK) == 0 && ::stat(path.c_str(), &status) == 0 &&
         !S_ISDIR(status.st_mode);
}

/// The name of an environment entry "NAME=value".
std::string entryName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

/// The test's environment with the names taken out and the settings laid
/// over it, a later setting of a name over an earlier one.
std::vector<std::string> childEnvironment(const ChildStart& start) {
  std::vector<std::string> names = start.unset;
  for (const std::string& setting : start.settings) names.push_back(entryName(setting));
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (std::find(names.begin(), names.end(), entryName(text)) == names.end()) {
      entries.push_back(text);
    }
  }
  for (auto setting = start.settings.begin(); setting != start.settings.end(); ++setting) {
    const std::string name = entryName(*setting);
    const auto sameName = [&](const std::string& later) { return entryName(later) == name; };
    if (std::none_of(setting + 1, start.settings.end(), sameName)) entries.push_back(*setting);
  }
  return entries;
}

/// A file of its own under the temporary folder, already unlinked, open for
/// reading and writing (and closed on exec); -1 when none can be made.
int unlinkedFile() {
  std::string name = (fs::temp_directory_path() / "bbs-child-XXXXXX").string();
  const int descriptor = ::mkostemp(name.data(), O_CLOEXEC);
  if (descriptor >= 0) ::unlink(name.c_str());
  return descriptor;
}

/// Writes all the bytes at the descriptor's offset, waiting for room where
/// it does not block; false when it cannot.
bool writeAll(int descriptor, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room{descriptor, POLLOUT, 0};
      ::poll(&room, 1, -1);
      continue;
    }
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

/// The whole content of a file from its start; what could be read.
std::string readAll(int descriptor) {
  std::string bytes;
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(descriptor, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  return bytes;
}

/// Closes the descriptor if it is open and marks it closed.
void closeOnce(int& descriptor) {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

/// The descriptors the child's three streams are made of before the fork,
/// and the parent's ends; every one closed again when the start is over.
struct StreamEnds {
  int child[3] = {-1, -1, -1};  // what becomes descriptor 0, 1, 2 (-1: see the kinds)
  int nothing = -1;             // /dev/null
  int terminal = -1;            // the pseudo-terminal's child side, for all three
  int pipeRead[3] = {-1, -1, -1};
  int file[3] = {-1, -1, -1};  // the parent's end of a captured file
  int held = -1;               // the parent's end of a held input, or the terminal's master
  std::string terminalName;    // the pseudo-terminal's device, for a terminal

  ~StreamEnds() {
    for (int i = 0; i < 3; ++i) {
      if (child[i] != nothing && child[i] != terminal) closeOnce(child[i]);
      closeOnce(pipeRead[i]);
      closeOnce(file[i]);
    }
    closeOnce(nothing);
    closeOnce(terminal);
    closeOnce(held);
  }

  /// Makes a pseudo-terminal of the size for all three streams: its master
  /// read as standard output and written as the input; false when none
  /// can be had.
  bool prepareTerminal(const TerminalSize& size) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return false;
    pipeRead[1] = master;
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
    const char* name = ::ptsname(master);
    if (name == nullptr) return false;
    terminalName = name;
    terminal = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) return false;
    winsize window{};
    window.ws_col = static_cast<unsigned short>(size.columns);
    window.ws_row = static_cast<unsigned short>(size.rows);
    ::ioctl(terminal, TIOCSWINSZ, &window);
    for (int& stream : child) stream = terminal;
    held = ::fcntl(master, F_DUPFD_CLOEXEC, 0);
    return held >= 0;
  }

  /// Makes the child's descriptor for stream 0, 1 or 2; false when it
  /// cannot be had.
  bool prepare(int stream, ChildStream kind, const std::string& bytes) {
    switch (kind) {
      case ChildStream::Inherited:
      case ChildStream::Closed:
      case ChildStream::LikeOutput: return true;
      case ChildStream::Nothing:
        if (nothing < 0) nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        child[stream] = nothing;
        return nothing >= 0;
      case ChildStream::Bytes: {
        const int input = unlinkedFile();
        if (input < 0) return false;
        const bool written = writeAll(input, bytes) && ::lseek(input, 0, SEEK_SET) == 0;
        if (!written) {
          ::close(input);
          return false;
        }
        child[stream] = input;
        return true;
      }
      case ChildStream::File: {
        file[stream] = unlinkedFile();
        if (file[stream] < 0) return false;
        // The child's own descriptor, for writing only.
        child[stream] =
            ::open(("/proc/self/fd/" + std::to_string(file[stream])).c_str(), O_WRONLY | O_CLOEXEC);
        if (child[stream] < 0) child[stream] = ::dup(file[stream]);
        return child[stream] >= 0;
      }
      case ChildStream::Held: {
        int ends[2];
        if (!closeOnExecPipe(ends)) return false;
        child[stream] = ends[0];
        held = ends[1];
        return true;
      }
      case ChildStream::Pipe:
      case ChildStream::ReaderGone: {
        int ends[2];
        if (!closeOnExecPipe(ends)) return false;
        child[stream] = ends[1];
        if (kind == ChildStream::ReaderGone) {
          ::close(ends[0]);
        } else {
          pipeRead[stream] = ends[0];
          ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
        }
        return true;
      }
    }
    return false;
  }
};

/// In the child after the fork: puts a stream in place, the source
/// descriptor made before the fork where there is one; only calls that are
/// safe between fork and exec.
void placeStream(int stream, ChildStream kind, int source) {
  if (kind == ChildStream::Closed) {
    ::close(stream);
  } else if (kind == ChildStream::LikeOutput) {
    ::dup2(1, stream);
  } else if (source >= 0) {
    if (source == stream) {
      ::fcntl(stream, F_SETFD, 0);  // kept across the exec
    } else {
      ::dup2(source, stream);
    }
  }
}

/// The test's descriptors past the standard three that an exec would close
/// (close-on-exec): what a child that runs a function closes itself, so
/// that it holds no other child's pipe, nor the test's end of its own.
std::vector<int> closedOnExec() {
  std::vector<int> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/dev/fd", error)) {
    const int descriptor = std::atoi(entry.path().filename().c_str());
    const int flags = ::fcntl(descriptor, F_GETFD);
    if (descriptor > 2 && flags >= 0 && (flags & FD_CLOEXEC) != 0) found.push_back(descriptor);
  }
  return found;
}

}  // namespace

std::string findOnPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = folders.substr(start, end - start);
    const fs::path candidate = fs::path(folder.empty() ? "." : folder) / program;
    if (isProgram(candidate.string())) return candidate.string();
    start = end + 1;
  }
  return std::string();
}

ChildProcess::ChildProcess(const ChildStart& start) {
  std::string program;
  if (!start.work) {
    if (start.arguments.empty()) return;
    program = findOnPath(start.arguments.front());
    if (program.empty()) return;
  }
  // Everything the child needs is made before the fork: after it, the
  // child only places descriptors and carries the program out.
  std::vector<std::string> words = start.arguments;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> entries = childEnvironment(start);
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string folder = start.folder.string();
  ChildStream kinds[3] = {start.input, start.output, start.errors};
  StreamEnds ends;
  if (start.terminal) {
    if (!ends.prepareTerminal(*start.terminal)) return;
    for (ChildStream& kind : kinds) kind = ChildStream::Inherited;  // replaced by the terminal
  } else {
    for (int stream = 0; stream < 3; ++stream) {
      if (!ends.prepare(stream, kinds[stream], start.inputBytes)) return;
    }
  }
  const rlimit limit{static_cast<rlim_t>(start.dataLimit), static_cast<rlim_t>(start.dataLimit)};
  const std::vector<int> toClose = start.work ? closedOnExec() : std::vector<int>();

  const pid_t child = ::fork();
  if (child < 0) return;
  if (child == 0) {
    if (start.terminal) {
      // A session of its own, and with it a group, whose controlling
      // terminal is the new one.
      ::setsid();
      ::ioctl(ends.terminal, TIOCSCTTY, 0);
    } else {
      ::setpgid(0, 0);
    }
    // A child starts with the usual dispositions, even when the tests run
    // where SIGINT and SIGQUIT are ignored (a background job of a shell):
    // a shell cannot trap a signal ignored when it starts.
    for (const int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
    for (int stream = 0; stream < 3; ++stream) {
      placeStream(stream, kinds[stream], ends.child[stream]);
    }
    if (start.dataLimit > 0 && ::setrlimit(RLIMIT_DATA, &limit) != 0) ::_exit(126);
    if (start.work) {
      for (const int descriptor : toClose) ::close(descriptor);
      environ = envp.data();
      ::_exit(start.work());
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  // Both sides put the child in its group, so that a kill right after the
  // start already reaches it.  A session leader makes its group itself:
  // its setsid() would fail in a group already made.
  if (!start.terminal) ::setpgid(child, child);
  process_ = child;
#ifdef SYS_pidfd_open
  processHandle_ = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
#endif
  std::swap(outputPipe_, ends.pipeRead[1]);
  std::swap(errorPipe_, ends.pipeRead[2]);
  std::swap(outputFile_, ends.file[1]);
  std::swap(errorFile_, ends.file[2]);
  std::swap(inputEnd_, ends.held);
  terminalPath_ = ends.terminalName;
}

ChildProcess::~ChildProcess() {
  kill();
  closeOnce(processHandle_);
  closeOnce(inputEnd_);
  closeOnce(outputPipe_);
  closeOnce(errorPipe_);
  closeOnce(outputFile_);
  closeOnce(errorFile_);
}

bool ChildProcess::reap(bool block) {
  if (reaped_) return true;
  for (;;) {
    const pid_t got = ::waitpid(process_, &status_, block ? 0 : WNOHANG);
    if (got == process_) {
      reaped_ = true;
      closeOnce(processHandle_);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}

void ChildProcess::readPipe(int& pipe, std::string& into) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(pipe, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closeOnce(pipe);
    return;
  }
}

void ChildProcess::finish() {
  if (outputFile_ >= 0) output_ = readAll(outputFile_);
  if (errorFile_ >= 0) errors_ = readAll(errorFile_);
  closeOnce(outputFile_);
  closeOnce(errorFile_);
  ended_ = true;
}

bool ChildProcess::waitUntil(std::chrono::steady_clock::time_point deadline) {
  return waitFor(deadline, nullptr, 0) && ended_;
}

bool ChildProcess::waitForOutput(const std::string& text,
                                 std::chrono::steady_clock::time_point deadline, std::size_t from) {
  return waitFor(deadline, &text, from) && output_.find(text, from) != std::string::npos;
}

bool ChildProcess::sendInput(const std::string& bytes) {
  if (inputEnd_ < 0) return false;
  // A child that has closed its end makes the write fail with EPIPE; the
  // signal that comes with it is held back and taken, so that it cannot
  // end the test.
  sigset_t brokenPipe, before, pending;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &brokenPipe, &before);
  const bool sent = writeAll(inputEnd_, bytes);
  sigpending(&pending);
  if (!sent && sigismember(&pending, SIGPIPE) && !sigismember(&before, SIGPIPE)) {
    int taken;
    sigwait(&brokenPipe, &taken);
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return sent;
}

void ChildProcess::closeInput() { closeOnce(inputEnd_); }

/// Waits until the child has ended or, when a text is given, its output
/// holds it at or after `from`; false at the deadline.
bool ChildProcess::waitFor(std::chrono::steady_clock::time_point deadline, const std::string* text,
                           std::size_t from) {
  if (!started()) return false;
  for (;;) {
    if (text != nullptr && output_.find(*text, from) != std::string::npos) return true;
    if (ended_) return true;
    if (!reaped_ && processHandle_ < 0) reap(false);
    if (reaped_ && outputPipe_ < 0 && errorPipe_ < 0) {
      finish();
      return true;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    long timeout = std::min(static_cast<long>(left.count()), 60000L);
    if (!reaped_ && processHandle_ < 0) timeout = std::min(timeout, 2L);
    pollfd watched[3];
    nfds_t count = 0;
    for (int pipe : {outputPipe_, errorPipe_}) {
      if (pipe >= 0) watched[count++] = pollfd{pipe, POLLIN, 0};
    }
    if (!reaped_ && processHandle_ >= 0) watched[count++] = pollfd{processHandle_, POLLIN, 0};
    if (::poll(watched, count, static_cast<int>(timeout)) < 0 && errno != EINTR) return false;
    if (outputPipe_ >= 0) readPipe(outputPipe_, output_);
    if (errorPipe_ >= 0) readPipe(errorPipe_, errors_);
    if (!reaped_ && processHandle_ >= 0) reap(false);
  }
}

void ChildProcess::kill() {
  if (!started() || ended_) return;
  if (!reaped_ || outputPipe_ >= 0 || errorPipe_ >= 0) {
    // A child that has ended but left its pipes open has left something
    // of its group running: that goes too.
    ::kill(-process_, SIGKILL);
    if (!reaped_) ::kill(process_, SIGKILL);
  }
  reap(true);
  closeOnce(outputPipe_);
  closeOnce(errorPipe_);
  finish();
}

int ChildProcess::exitCode() const {
  return reaped_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int ChildProcess::endSignal() const {
  return reaped_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

ChildRun runChild(const ChildStart& start, std::chrono::milliseconds deadline) {
  ChildRun run;
  ChildProcess child(start);
  if (!child.started()) return run;
  if (!child.waitUntil(std::chrono::steady_clock::now() + deadline)) {
    child.kill();
    run.timedOut = true;
  } else {
    run.exitCode = child.exitCode();
    run.endSignal = child.endSignal();
  }
  run.output = child.output();
  run.errors = child.errors();
  return run;
}

}  // namespace bbs::testing
