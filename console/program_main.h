// What a program's main() does around its body, the same for every program
// of the system: make the process safe to run in whatever state it was
// started, open the console, run the body on the real file system to one of
// its ends, and leave as that end says.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "console/console.h"
#include "console/files/file_system.h"
#include "console/files/text_channel.h"
#include "console/program_end.h"

namespace bbs {

/// Opens /dev/null on any of the standard descriptors 0, 1 and 2 that is
/// closed.  Otherwise the first file the program opens would take that
/// number, and the screen would be written into it (or keys read from it).
void reserveStandardDescriptors();

/// True when the standard descriptor (0, 1 or 2) was closed when
/// reserveStandardDescriptors ran, and so holds /dev/null: what is read
/// from it is no input, and what is written to it reaches no one.
bool standardDescriptorWasClosed(int descriptor);

/// Where the names the program opens come from, which decides how the disk
/// spells them.  A name typed in the dialogue is code page 437, written to
/// disk in UTF-8 where the locale is UTF-8 (on Windows, as DOS would). A
/// command-line argument is already the system's own spelling: the
/// locale's bytes on Unix, passed through untouched, and UTF-8 made from
/// the wide arguments on Windows.
enum class NameSource { TypedInDialogue, CommandLine };

/// How a run's channels read and count, set on the channel table before
/// the body runs.
struct ChannelRules {
  /// The folder (absolute) that names without one are taken from and the
  /// work files and locks go to, the output folder; empty for the disk's
  /// current directory.
  Text folder;
  /// True when a line feed alone ends a line (--lf), as well as CR LF.
  bool lineFeedEndsLine = false;
  /// The file whose bytes read are counted (the listing, for the progress
  /// line and the line-end check), and what hears each block of them and
  /// of the work files read back (ChannelTable::countReadsOf); nothing is
  /// counted when it is empty.
  Text countedFile;
  std::function<void(std::string_view bytesRead, ChannelTable::CountedReading reading,
                     std::uint64_t size)>
      countRead = {};
  /// What hears a sentence about an earlier run stopped while it put its
  /// outputs in place (ChannelTable::warnWith); nothing when it is empty.
  std::function<void(const Text& sentence)> warn = {};
};

/// What the start-up hands a mode: the disk made for it, and the one way
/// the program's body is run on channels.
class StartedRun {
 public:
  StartedRun(const char* moduleName, FileSystem& disk) : moduleName_(moduleName), disk_(disk) {}

  /// The real file system, its names spelt as the mode's NameSource says.
  FileSystem& disk() const { return disk_; }

  /// Runs `body` on a channel table over `files` that follows `rules`,
  /// through runProgram, first failing with "Path not found" when, with no
  /// folder in the rules, the current directory of `files` cannot be named
  /// or reached (currentDirectoryProblem): the end
  /// the body takes is carried out on `console`, as a command-line end when
  /// `commandLine` is given, and every channel is closed.  Returns
  /// runProgram's exit code.
  int runOnChannels(Console& console, FileSystem& files, const ChannelRules& rules,
                    const std::function<void(ChannelTable&)>& body,
                    const CommandLineEnds* commandLine = nullptr) const;

 private:
  const char* moduleName_;
  FileSystem& disk_;
};

/// The start-up every program shares, in both modes and on both
/// platforms: the standard descriptors reserved, the stop signals watched,
/// the disk made for names from `names`, `mode` run with it (the program's
/// body goes on channels through StartedRun::runOnChannels), and, when a
/// stop signal ended the run, that signal passed on once `mode` has
/// returned (and so put everything back).  Returns what `mode` returns.
/// moduleName is the 8-character name of the failure report ("CATFORM ").
int runStartedProgram(const char* moduleName, NameSource names,
                      const std::function<int(const StartedRun& run)>& mode);

/// The dialogue's whole process: the start-up above, the console opened
/// (exit code 1, with nothing touched, when the terminal is too small), and
/// the body run on channels over the disk.  Returns the exit code: 0 after
/// every end of the program itself.
int runMain(const char* moduleName, const std::function<void(Console&, ChannelTable&)>& body);

}  // namespace bbs
