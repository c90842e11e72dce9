// What a program's main() does around its body, the same for every program
// of the system: make the process safe to run in whatever state it was
// started, open the console, run the body on the real file system to one of
// its ends, and leave as that end says.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "console/program/console.h"
#include "console/files/file_system.h"
#include "console/files/text_channel.h"
#include "console/program/program_end.h"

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
  /// outputs in place (RunOutputs::warnWith); nothing when it is empty.
  std::function<void(const Text& sentence)> warn = {};
};

/// The start-up every program shares, in both modes and on both
/// platforms, held for the length of the run: made, it reserves the
/// standard descriptors, watches the stop signals and makes the disk for
/// names from `names`; gone, it lets the disk go and, when a stop signal
/// ended the run, passes that signal on.  Whatever the run holds that must
/// be put back (the console, the terminal) is made after it, and so goes
/// before it.
class ProgramStart {
 public:
  explicit ProgramStart(NameSource names);
  ~ProgramStart();
  ProgramStart(const ProgramStart&) = delete;
  ProgramStart& operator=(const ProgramStart&) = delete;

  /// The real file system, its names spelt as the NameSource says.
  FileSystem& disk() { return *disk_; }

  /// Runs `body` on a channel table over the disk that follows `rules`,
  /// first failing with "Path not found" when, with no folder in the
  /// rules, the current directory cannot be named or reached
  /// (currentDirectoryProblem); the end the body takes is carried out as
  /// the dialogue's on `console`, and every channel is closed.  Returns
  /// runProgram's exit code.
  int runOnChannels(const DialogueEnds& ends, Console& console, const ChannelRules& rules,
                    const std::function<void(ChannelTable&)>& body);

  /// The same with the end carried out as the command line's.
  int runOnChannels(const CommandLineEnds& ends, const ChannelRules& rules,
                    const std::function<void(ChannelTable&)>& body);

 private:
  /// Sets the rules on the channel table.
  void applyRules(ChannelTable& channels, const ChannelRules& rules);
  /// The body, after the check of the current directory.
  void checkedBody(ChannelTable& channels, const ChannelRules& rules,
                   const std::function<void(ChannelTable&)>& body);

  std::unique_ptr<FileSystem> disk_;
};

/// The dialogue's whole process: the start-up above, the console opened
/// (exit code 1, with nothing touched, when the terminal is too small), and
/// the body run on channels over the disk.  Returns the exit code: 0 after
/// every end of the program itself.
int runMain(const char* moduleName, const std::function<void(Console&, ChannelTable&)>& body);

}  // namespace bbs
