// Numbered text-file channels 1 to 255.  An input channel is read line by
// line until atEnd; an output channel is written with writeText, writeLine
// and writeZoned.  Each channel has one 512-byte buffer: input is read and
// output written in blocks of up to 512 bytes, so memory stays the same
// whatever the size of a file.  Every failure ends the program through
// raiseFailure.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "console/failure.h"
#include "console/file_system.h"
#include "console/text.h"

namespace bbs {

/// One open channel.
struct TextChannel;

/// The table of channels 1 to 255, over one file system.
class ChannelTable {
 public:
  explicit ChannelTable(FileSystem& files);
  ~ChannelTable();
  ChannelTable(const ChannelTable&) = delete;
  ChannelTable& operator=(const ChannelTable&) = delete;

  /// Opens an existing file for reading on the channel.
  void openForInput(int channel, const Text& name,
                    const CallSite& site = CallSite::current());

  /// Opens the file for writing on the channel, creating it if it does not
  /// exist; an existing file is cut to zero at the first write-out or at
  /// close.
  void openForOutput(int channel, const Text& name,
                     const CallSite& site = CallSite::current());

  /// The next line of an input channel, without its line end.
  Text readLine(int channel, const CallSite& site = CallSite::current());

  /// True when an input channel has no further data; consumes nothing.
  bool atEnd(int channel, const CallSite& site = CallSite::current());

  /// Writes the text, no line end.
  void writeText(int channel, const Text& text,
                 const CallSite& site = CallSite::current());

  /// Writes the text, then carriage return and line feed.
  void writeLine(int channel, const Text& text,
                 const CallSite& site = CallSite::current());

  /// Writes the text, then blanks up to the next 14-column zone.
  void writeZoned(int channel, const Text& text,
                  const CallSite& site = CallSite::current());

  /// Closes one channel, writing out its buffer; a channel that is not open
  /// is ignored.
  void closeChannel(int channel, const CallSite& site = CallSite::current());

  /// Closes every open channel.
  void closeAllChannels(const CallSite& site = CallSite::current());

  /// The file system the channels use (runCommand deletes through it).
  FileSystem& files() { return files_; }

 private:
  void open(int channel, const Text& name, bool forOutput, const CallSite& site);
  TextChannel* openChannel(int channel, const CallSite& site);
  TextChannel& outputChannel(int channel, const CallSite& site);
  void writeBytes(TextChannel& channel, const char* data, std::size_t size,
                  const CallSite& site);
  void writeOut(TextChannel& channel, const CallSite& site);
  bool fillBuffer(TextChannel& channel, const CallSite& site);
  bool hasData(TextChannel& channel, const CallSite& site);
  [[noreturn]] void failChannel(int channel, FailureCode failure,
                                const CallSite& site);

  FileSystem& files_;
  std::array<std::unique_ptr<TextChannel>, 256> channels_;  // [0] unused
};

}  // namespace bbs
