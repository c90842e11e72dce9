// Numbered text-file channels 1 to 255.  An input channel is read line by
// line until atEnd; an output channel is written with writeText, writeLine
// and writeZoned.  Each channel has one 512-byte buffer: input is read and
// output written in blocks of up to 512 bytes, so memory stays the same
// whatever the size of a file.  The channels of a scan, of reading back a
// work file and of gathered output use blocks of kLargeBlockSize instead,
// for fewer system calls; lines read and files written are byte for byte
// the same.  (Below the channels, the disk reads regular files ahead and
// gathers the writes of outputs and work files into large blocks too.)
// Every failure ends the program through raiseFailure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "console/base/failure.h"
#include "console/base/text.h"
#include "console/files/file_names.h"
#include "console/files/file_system.h"
#include "console/files/run_outputs.h"

namespace bbs {

/// One open channel.
struct TextChannel;

/// What a failure end leaves of an output that has been given bytes: the
/// file with what was written, or, for a file that is of use only whole
/// (a batch run line by line), the earlier file as it was.
enum class CutOutput { Kept, Dropped };

/// The table of channels 1 to 255, over one file system.  A file is named by
/// the file-name rules or, marked so, as a path of the system taken as it
/// is (FileName, file_names.h); every failure that concerns a channel's file
/// names it (Failure::file).  What the run may do with its outputs beyond
/// writing them (refusals, folder locks, one commit) is the RunOutputs'
/// that the table is given, which it tells of each output it opens and
/// closes and of its failure end.
class ChannelTable {
 public:
  /// Over the disk, with names taken from `folder` (absolute), where the
  /// work files go too; from the disk's current directory when it is
  /// empty; the outputs' rules are `outputs`, over the same disk and
  /// folder, which must outlive the table.
  ChannelTable(FileSystem& files, Text folder, RunOutputs& outputs);
  /// The same with outputs' rules of its own, over the same disk and folder.
  explicit ChannelTable(FileSystem& files, Text folder = {});
  /// Closes what is still open, ignoring failures (only an unforeseen
  /// exception leaves channels open this long).
  ~ChannelTable();
  ChannelTable(const ChannelTable&) = delete;
  ChannelTable& operator=(const ChannelTable&) = delete;

  /// Opens an existing file for reading on the channel; fails, in the order
  /// of the checks, for an empty or bad name, a channel outside 1-255 or
  /// already open, a device word, the same file open for output on another
  /// channel ("File already open"), and any refusal of the file system.
  void openForInput(int channel, const FileName& name, const CallSite& site = CallSite::current());

  /// Opens the file for writing on the channel.  What the channel writes
  /// goes to a new file beside it (FileSystem::createReplacement), which
  /// takes the name (upper case when new) at the close: until then the
  /// earlier file is untouched, and after it the name holds exactly what
  /// the channel wrote.  At a failure end (closeAllAtFailureEnd) the
  /// earlier file of the name stays byte for byte and what was written is
  /// removed; where no file stood, a channel given bytes leaves what was
  /// written (with CutOutput::Dropped nothing), one given none nothing.
  /// Fails as openForInput does, with "File already open" when another
  /// channel has the same file open, and with "Path/File access error"
  /// for anything but a regular file at the name (never waited on).
  void openForOutput(int channel, const FileName& name, CutOutput cut = CutOutput::Kept,
                     const CallSite& site = CallSite::current());

  /// openForInput for reading back a work file that the program made: never
  /// through a link ("Path/File access error"), so that no other file can
  /// be swapped in under its name.  Read in large blocks.
  void openWorkFileForInput(int channel, const Text& name,
                            const CallSite& site = CallSite::current());

  /// openForOutput for a work file: the file is made anew
  /// (FileSystem::createAfresh) instead of being opened and cut, so that
  /// what the channel writes goes to a file of its own that no other name
  /// shares.
  void openWorkFileForOutput(int channel, const Text& name,
                             const CallSite& site = CallSite::current());

  /// openForOutput for a file written in large blocks: one write-out per
  /// kLargeBlockSize bytes instead of per 512.  What reaches the file is the
  /// same; a full disk ends the run a block later, with the file holding
  /// as much as the disk took; at a stop or any regular close the whole
  /// buffer is written out, every line given to the channel whole.
  void openForGatheredOutput(int channel, const FileName& name, CutOutput cut = CutOutput::Kept,
                             const CallSite& site = CallSite::current());

  /// Opens the file for input as openForInput does, but reads it in blocks
  /// of kLargeBlockSize bytes: for a pass over a file that only looks at it
  /// before the work proper, where 512-byte blocks would cost time and
  /// nothing else.  Lines read alike either way.
  void openForScan(int channel, const FileName& name, const CallSite& site = CallSite::current());
  static constexpr std::size_t kLargeBlockSize = 64 * 1024;

  /// openForScan for a file read twice (readAgain): one that cannot go
  /// back to its start, a pipe or a terminal, is copied as it is read.
  void openForTwoPasses(int channel, const FileName& name,
                        const CallSite& site = CallSite::current());

  /// Takes an input channel opened by openForTwoPasses back to the start of
  /// its file, to read again exactly the bytes read so far: what was added
  /// to the file since is not read, and a file that gives fewer bytes than
  /// that (cut meanwhile) fails the read that finds its end early with
  /// "Path/File access error", saying so on the command line.  "Bad file
  /// mode" on an output channel.
  void readAgain(int channel, const CallSite& site = CallSite::current());

  /// The next line of an input channel, without its line end; fails with
  /// "Input past end of file" when no data is left or on an output channel,
  /// "Illegal function call" for a line over 32766 bytes.
  Text readLine(int channel, const CallSite& site = CallSite::current());

  /// readLine into `line`, replacing what it held and reusing its storage,
  /// so that a loop over a long listing allocates nothing per line; fails
  /// as readLine does (`line` is then unspecified).
  void readLine(int channel, Text& line, const CallSite& site = CallSite::current());

  /// The next line of an input channel, as readLine reads it, without a
  /// copy where the rules allow: a view of the line where it lies in the
  /// channel's block when the block holds it whole, up to its line end, with
  /// no byte that the rules drop or keep in the line (a NUL, a line feed
  /// that does not end it); otherwise the line gathered into `spare`, as
  /// readLine(channel, spare) gathers it, and a view of that.  The view is
  /// good until the next operation on this channel or on `spare`.  Fails as
  /// readLine does.
  std::string_view readLineInPlace(int channel, Text& spare,
                                   const CallSite& site = CallSite::current());

  /// True when an input channel has no further data; consumes nothing;
  /// "Bad file mode" on an output channel.
  bool atEnd(int channel, const CallSite& site = CallSite::current());

  /// Writes the text, no line end; "Bad file mode" on an input channel, and
  /// a failed write-out frees the channel before its failure is raised.
  void writeText(int channel, const Text& text, const CallSite& site = CallSite::current());

  /// Writes the text, then carriage return and line feed.
  void writeLine(int channel, const Text& text, const CallSite& site = CallSite::current());

  /// Writes the pieces one after the other, then carriage return and line
  /// feed: the bytes and the failures of writeLine of their concatenation,
  /// without making it.
  void writeLinePieces(int channel, std::initializer_list<std::string_view> pieces,
                       const CallSite& site = CallSite::current());

  /// Writes the text, then blanks up to the next 14-column zone.
  void writeZoned(int channel, const Text& text, const CallSite& site = CallSite::current());

  /// Closes one channel, writing out its buffer; a channel that is not open
  /// is ignored; when the write-out or the close fails the channel is freed
  /// first and the failure raised.
  void closeChannel(int channel, const CallSite& site = CallSite::current());

  /// Closes every open channel in number order; the first failure is raised
  /// with the channels after it still open.
  void closeAllChannels(const CallSite& site = CallSite::current());

  /// Closes every open channel in number order as a failure end does: an
  /// output that was given no byte, one opened with CutOutput::Dropped and
  /// one that would replace an earlier file is dropped and the earlier file
  /// (if any) stays; any other is written out and closed; then the
  /// outputs held for one commit are settled (RunOutputs::settleAtFailureEnd).
  /// The first failure is raised with the channels after it still open.
  void closeAllAtFailureEnd(const CallSite& site = CallSite::current());

  /// From now on, a line feed alone ends a line on every input channel, as
  /// it does in a listing written on Unix: "A\nB\n" reads as two lines.  A
  /// carriage return, followed by a line feed or not, still ends one.
  /// Without it a line feed that follows no carriage return is part of the
  /// line, as DOS reads it.
  void readLineFeedAsLineEnd() { lineFeedEndsLine_ = true; }

  /// Which reading a block told to countReadsOf's hearer comes from.
  enum class CountedReading {
    Listing,       // the file named to countReadsOf, read the first time
    ListingAgain,  // that file, read after readAgain
    WorkFileBack,  // a work file this table wrote, read back
  };

  /// From now on, every byte an input channel reads from the file at
  /// `resolvedPath` (the path as the file system is given it), and from a
  /// work file this table wrote and now reads back, is told to `counted`,
  /// a block at a time, with the reading it belongs to and, for a work
  /// file, how many bytes the table wrote to it (0 otherwise).  The command
  /// line's progress line counts the run so, and its line-end check looks
  /// at the bytes of the listing's first reading, whatever the file is.
  /// Other files, and writes, are not counted.
  void countReadsOf(
      Text resolvedPath,
      std::function<void(std::string_view bytes, CountedReading reading, std::uint64_t size)>
          counted) {
    countedPath_ = std::move(resolvedPath);
    countReads_ = std::move(counted);
  }

  /// The file system the channels use (runCommand deletes through it).
  FileSystem& files() { return files_; }

  /// The folder (absolute) that names without one are taken from.
  Text folder() const { return folder_.empty() ? files_.currentDirectory() : folder_; }

  /// The outputs' rules the table follows: the refusals and locks before
  /// a run writes, and the holding of its outputs for one commit.
  RunOutputs& outputs() { return *outputs_; }

 private:
  enum class OpenMode { Input, WorkFileInput, Output, WorkFile };
  /// Opening in either direction, with the checks in their fixed order.
  void openFile(int channel, const FileName& name, OpenMode mode, const CallSite& site);
  /// Gives the channel just opened a block of kLargeBlockSize bytes; "Out of
  /// memory", with the channel freed, when there is no room for one.
  void giveLargeBlock(int channel, const CallSite& site);
  /// The open channel; "Bad file name or number" for any other number.
  TextChannel* openChannel(int channel, const CallSite& site);
  /// The open output channel; "Bad file mode" for an input channel.
  TextChannel& outputChannel(int channel, const CallSite& site);
  /// Puts the bytes into the buffer, writing out each full block first,
  /// and moves the column on over them.
  void writeBytes(TextChannel& channel, const char* data, std::size_t size, const CallSite& site);
  /// Puts the bytes into the buffer, writing out each full block first;
  /// leaves the column to the caller.
  void putBytes(TextChannel& channel, const char* data, std::size_t size, const CallSite& site);
  /// Writes the buffer to the file after the replacement cut, if still due.
  void writeOut(TextChannel& channel, const CallSite& site);
  /// writeOut at a close: the block and whatever the disk gathered of the
  /// blocks before it written out, a failure of either raised as writeOut
  /// raises its own.
  void writeOutLast(TextChannel& channel, const CallSite& site);
  /// Reads the next block; false (and endOfData set) at the end of the file.
  bool fillBuffer(TextChannel& channel, const CallSite& site);
  /// True when a byte other than Ctrl-Z is next; reads a block if needed.
  bool hasData(TextChannel& channel, const CallSite& site);
  /// Closes the channel's file as a failure end closes it, frees the
  /// channel and raises the failure.
  [[noreturn]] void failChannel(int channel, FailureCode failure, const CallSite& site);
  /// Closes one channel as closeAllAtFailureEnd does.
  void closeAtFailureEnd(int channel, const CallSite& site);

  FileSystem& files_;
  Text folder_;                             // empty: the disk's current directory
  std::unique_ptr<RunOutputs> ownOutputs_;  // when none was given
  RunOutputs* outputs_;
  bool lineFeedEndsLine_ = false;
  Text countedPath_;
  std::function<void(std::string_view bytes, CountedReading reading, std::uint64_t size)>
      countReads_;
  std::vector<std::pair<Text, std::uint64_t>> workFilesWritten_;  // key, bytes written
  std::array<std::unique_ptr<TextChannel>, 256> channels_;        // [0] unused
};

}  // namespace bbs
