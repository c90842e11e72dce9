// The one runner of child processes in the test support: what a child is
// given, what comes back, and that a kill takes its whole group.
#include "tests/support/child_process.h"

#include <poll.h>
#include <signal.h>
#if __has_include(<sys/syscall.h>)
#include <sys/syscall.h>  // SYS_pidfd_open, where the system has it
#endif
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/program_run.h"

namespace bbs::testing {
namespace {

using std::chrono::seconds;

// One script reports its folder, an argument, two variables and its input in a single run, so the
// cases differ only in where the two output streams go. Only the error line moves: with LikeOutput
// it arrives in run.output and run.errors stays empty.
TEST(ChildProcess, GetsItsArgumentsEnvironmentFolderAndInput) {
  ScratchDirectory folder;
  ::setenv("BBS_CHILD_GONE", "still here", 1);
  struct Case {
    const char* name;
    ChildStream output;
    ChildStream errors;
    std::string expectedOutput;
    std::string expectedErrors;
  } cases[] = {
      {"into files", ChildStream::File, ChildStream::File, "", "to errors\n"},
      {"through a pipe", ChildStream::Pipe, ChildStream::Pipe, "", "to errors\n"},
      {"errors beside the output", ChildStream::Pipe, ChildStream::LikeOutput, "to errors\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChildStart start;
    // The word after the script becomes $0, so "first" is $1. ${BBS_CHILD_GONE-unset} prints
    // "unset" only if the variable is absent; one merely emptied would print nothing, so the two
    // are told apart.
    start.arguments = {"sh", "-c",
                       "pwd; echo \"$1 $BBS_CHILD_SET ${BBS_CHILD_GONE-unset}\"; cat; "
                       "echo to errors >&2",
                       "sh", "first"};
    start.settings = {"BBS_CHILD_SET=set"};
    start.unset = {"BBS_CHILD_GONE"};
    start.folder = folder.path();
    start.input = ChildStream::Bytes;
    // The length is given because the text holds a zero byte: 5 + 1 + 4 + 1 = 11. Built from the
    // literal alone, the string would end after "typed".
    start.inputBytes = std::string("typed\0keys\n", 11);
    start.output = c.output;
    start.errors = c.errors;
    const ChildRun run = runChild(start, seconds(60));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.timedOut);
    // The folder is resolved first, since the child's pwd prints a path without symbolic links and
    // the scratch directory may lie behind one.
    EXPECT_EQ(run.output, std::filesystem::canonical(folder.path()).string() +
                              "\nfirst set unset\n" + std::string("typed\0keys\n", 11) +
                              c.expectedOutput);
    EXPECT_EQ(run.errors, c.expectedErrors);
  }
  ::unsetenv("BBS_CHILD_GONE");
  // A name set twice: the later setting counts, and is the only entry (of
  // two, a program's getenv would take the first).
  ChildStart twice;
  twice.arguments = {"printenv", "BBS_CHILD_SET"};
  twice.settings = {"BBS_CHILD_SET=earlier", "BBS_CHILD_SET=later"};
  twice.output = ChildStream::Pipe;
  EXPECT_EQ(runChild(twice, seconds(60)).output, "later\n");
}

// Two failures are kept apart: a bare name not found on the PATH is never started and has no exit
// status (-1), while a path that cannot be run comes back as 127, the shell's own status for a
// missing command.
TEST(ChildProcess, ProgramsThatCannotRun) {
  ChildStart start;
  start.arguments = {"bbs-no-such-program"};
  EXPECT_FALSE(ChildProcess(start).started());
  const ChildRun unknown = runChild(start, seconds(60));
  EXPECT_EQ(unknown.exitCode, -1);
  // A run killed at its deadline has exit code -1 as well, so timedOut is what separates the two.
  EXPECT_FALSE(unknown.timedOut);
  start.arguments = {"/bbs-no-such-folder/program"};
  const ChildRun missing = runChild(start, seconds(60));
  EXPECT_EQ(missing.exitCode, 127);
  EXPECT_EQ(findOnPath("sh").front(), '/');
  EXPECT_EQ(findOnPath("bbs-no-such-program"), "");
}

TEST(ChildProcess, StartsWithTheUsualSigpipeWhateverTheTestIgnores) {
  // A test process may ignore SIGPIPE (the programs' own code does, run in
  // process); a child writing to a gone reader still ends by it.
  struct sigaction ignore = {};
  struct sigaction before = {};
  // An ignored signal stays ignored across fork and exec. Unless it is reset for the child, the
  // first echo would get a write error instead of the signal, and the script would go on to its
  // second echo.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &before);
  ChildStart start;
  start.arguments = {"sh", "-c", "echo into nothing; echo after >&2"};
  start.output = ChildStream::ReaderGone;
  start.errors = ChildStream::Pipe;
  const ChildRun run = runChild(start, seconds(60));
  ::sigaction(SIGPIPE, &before, nullptr);
  EXPECT_EQ(run.endSignal, SIGPIPE);
  EXPECT_EQ(run.exitCode, -1);
  // Nothing here means the shell ended at its first echo, before "after" was written.
  EXPECT_EQ(run.errors, "");
}

TEST(ChildProcess, AKillTakesWhatTheChildStartedToo) {
  ChildStart start;
  // The exec turns the shell itself into the second sleep, so the child and the sleep in the
  // background are two processes of one group. Killing the child's process id alone would leave
  // the background one running.
  start.arguments = {"sh", "-c", "sleep 1000 & echo $!; exec sleep 1000"};
  start.output = ChildStream::Pipe;
  ChildProcess child(start);
  ASSERT_TRUE(child.started());
  // The child's first line is the grandchild's process id.
  ASSERT_TRUE(child.waitForOutput("\n", std::chrono::steady_clock::now() + seconds(60)));
  [[maybe_unused]] const pid_t grandchild = std::stoi(child.output());
#ifdef SYS_pidfd_open
  // The handle is taken before the kill and stands for the process, not its number, so a reused id
  // cannot mislead the check. A grandchild cannot be waited for with waitpid.
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, grandchild, 0));
#else
  const int handle = -1;
#endif
  if (handle < 0) GTEST_SKIP() << "this kernel has no pidfds to watch the grandchild with";
  child.kill();
  EXPECT_TRUE(child.ended());
  EXPECT_EQ(child.endSignal(), SIGKILL);
  pollfd watched{handle, POLLIN, 0};
  // A pidfd becomes readable when its process ends; 0 would mean that 60 seconds passed without
  // that.
  EXPECT_EQ(::poll(&watched, 1, 60000), 1) << "the grandchild still runs";
  ::close(handle);
}

TEST(ChildProcess, AHeldInputIsReadAsTheTestWritesItAndEndsWhenClosed) {
  ChildStart start;
  start.arguments = {"sh", "-c", "read line; echo \"got $line\"; cat; echo end"};
  start.input = ChildStream::Held;
  start.output = ChildStream::Pipe;
  ChildProcess child(start);
  ASSERT_TRUE(child.started());
  const auto deadline = std::chrono::steady_clock::now() + seconds(60);
  ASSERT_TRUE(child.sendInput("first\n"));
  ASSERT_TRUE(child.waitForOutput("got first\n", deadline));
  EXPECT_FALSE(child.ended()) << "the child waits on the input still open";
  // No line feed is sent, so cat passes on "more" as it is and "end" follows on the same line:
  // "moreend".
  ASSERT_TRUE(child.sendInput("more"));
  child.closeInput();
  ASSERT_TRUE(child.waitUntil(deadline));
  EXPECT_EQ(child.exitCode(), 0);
  EXPECT_EQ(child.output(), "got first\nmoreend\n");
  EXPECT_FALSE(child.sendInput("x")) << "the input is closed";
}

TEST(ChildProcess, InputToAChildThatHasGoneFailsWithoutEndingTheTest) {
  ChildStart start;
  start.arguments = {"true"};
  start.input = ChildStream::Held;
  // Waiting for the end first makes sure that the pipe has no reader left when the input is sent.
  ChildProcess child(start);
  ASSERT_TRUE(child.waitUntil(std::chrono::steady_clock::now() + seconds(60)));
  EXPECT_FALSE(child.sendInput("nobody reads this"));
  sigset_t pending;
  sigpending(&pending);
  // A SIGPIPE left pending would strike later, once unblocked, far from the write that caused it.
  EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "the broken pipe's signal was taken";
}

TEST(ChildProcess, OnATerminalOfItsOwnItLeadsASessionAndIsTypedTo) {
  ChildStart start;
  // What it reads comes from the terminal, and it can open the terminal
  // as /dev/tty: it is its controlling terminal.
  start.arguments = {"sh", "-c",
                     "stty size; test -t 0 && test -t 1 && test -t 2 && echo all three; "
                     ": </dev/tty && echo controlling; printf '? '; read a; printf '? '; read b; "
                     "echo \"got $a $b\"; exit 4"};
  // Columns come first here, but stty prints rows first, hence "30 100" below.
  start.terminal = TerminalSize{100, 30};
  ChildProcess child(start);
  ASSERT_TRUE(child.started());
  const auto deadline = std::chrono::steady_clock::now() + seconds(60);
  ASSERT_TRUE(child.waitForOutput("? ", deadline));
  EXPECT_EQ(::getsid(child.processId()), child.processId());
  EXPECT_EQ(::getpgid(child.processId()), child.processId());
  const std::size_t firstPrompt = child.output().find("? ") + 2;
  // A carriage return is what the Enter key sends; the terminal hands it to read as a line feed
  // and echoes it as CR LF.
  ASSERT_TRUE(child.sendInput("one\r"));
  // The second prompt, after the first: the offset skips what came before.
  ASSERT_TRUE(child.waitForOutput("? ", deadline, firstPrompt));
  ASSERT_TRUE(child.sendInput("two\r"));
  ASSERT_TRUE(child.waitUntil(deadline));
  EXPECT_EQ(child.exitCode(), 4);
  const std::string& shown = child.output();
  EXPECT_EQ(shown.rfind("30 100\r\nall three\r\ncontrolling\r\n? ", 0), 0u) << shown;
  EXPECT_NE(shown.find("one\r\n? two\r\n"), std::string::npos) << "the terminal echoes";
  EXPECT_NE(shown.find("got one two\r\n"), std::string::npos) << shown;
}

TEST(ChildProcess, AFunctionRunsInTheForkedProcessWithItsStreams) {
  int inParent = 0;
  ChildStart start;
  // It reads its input to the end, which comes only when no process holds
  // the pipe's writing end: the child closes what an exec would.
  start.work = [&inParent] {
    inParent = 1;  // the child's own copy
    char bytes[16] = {'<'};
    std::size_t size = 1;
    // The bound keeps the last byte free for '>'. With "key", size goes from 1 to 4, '>' lands at
    // index 4, and 5 bytes are written.
    for (ssize_t got; size < sizeof bytes - 1 && (got = ::read(0, bytes + size, 1)) != 0;) {
      if (got < 0) return 1;
      size += static_cast<std::size_t>(got);
    }
    bytes[size++] = '>';
    // The function's result becomes the exit status: 5 for a full write, 2 for a short or failed
    // one, 1 for a failed read.
    return ::write(1, bytes, size) == static_cast<ssize_t>(size) ? 5 : 2;
  };
  start.input = ChildStream::Held;
  start.output = ChildStream::Pipe;
  ChildProcess child(start);
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.sendInput("key"));
  child.closeInput();
  ASSERT_TRUE(child.waitUntil(std::chrono::steady_clock::now() + seconds(60)));
  EXPECT_EQ(child.exitCode(), 5);
  EXPECT_EQ(child.output(), "<key>");
  EXPECT_EQ(inParent, 0);
}

TEST(ChildProcess, TheDeadlineKillsAChildThatDoesNotEnd) {
  ChildStart start;
  start.arguments = {"sleep", "1000"};
  const ChildRun run = runChild(start, std::chrono::milliseconds(50));
  EXPECT_TRUE(run.timedOut);
  // The child ended by a signal, so there is no exit status to report.
  EXPECT_EQ(run.exitCode, -1);
}

}  // namespace
}  // namespace bbs::testing
