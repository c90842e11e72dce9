// The channel table.  Each open channel owns one buffer of 512 bytes, or of
// kLargeBlockSize for the channels given large blocks:
//  - input: bytes [next, filled) of the buffer are read from the file but not
//    yet handed out; the buffer is refilled only when they are used up, so
//    atEnd looks at most one block ahead;
//  - output: bytes [0, filled) wait to be written; the block goes to the file
//    when a byte arrives that it has no room for and when the channel is
//    closed.  The file is a new one beside the output's name, which it
//    takes at the close, so that the name ends up holding exactly what the
//    channel wrote and, until then, the earlier file as it was.
//  - input read twice: the bytes read from the file are counted, and the
//    second pass reads no more than that many.
#include "console/files/text_channel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "console/base/byte_scan.h"
#include "console/base/stop_signals.h"
#include "console/files/file_names.h"

namespace bbs {
namespace {

constexpr std::size_t kBufferSize = 512;
constexpr std::size_t kLongestLine = kMaxTextLength - 1;  // 32766
constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kNul = 0;
constexpr char kCtrlZ = 26;
constexpr std::size_t kZoneWidth = 14;

/// The bytes at which readLine must stop and decide: everything else is
/// copied into the line in runs.
struct SpecialBytes {
  bool isSpecial[256] = {};
  constexpr SpecialBytes() {
    for (char c : {kCarriageReturn, kLineFeed, kNul, kCtrlZ}) {
      isSpecial[static_cast<unsigned char>(c)] = true;
    }
  }
};
constexpr SpecialBytes kSpecialBytes;

/// The first special byte in [begin, end), or end.  Every special byte is
/// below 32, and a run without such a byte (nearly every run of a text) is
/// passed over many bytes at a time.
const char* findSpecial(const char* begin, const char* end) {
  for (;;) {
    begin = findByteBelow32(begin, end);
    // A tab, say, is below 32 but not special: go on after it.
    if (begin == end || kSpecialBytes.isSpecial[static_cast<unsigned char>(*begin)]) {
      return begin;
    }
    ++begin;
  }
}

}  // namespace

struct TextChannel {
  int number = 0;
  bool isOutput = false;
  Text resolvedName;  // key of the resolved name
  Text shownName;     // the name in failure messages
  std::unique_ptr<DiskFile> file;
  char buffer[kBufferSize];
  // Where the blocks are read to or gathered, and their size; the buffer
  // above but for a channel given large blocks, which has one of its own.
  char* block = buffer;
  std::size_t blockSize = kBufferSize;
  std::unique_ptr<char[]> largeBlock;
  std::size_t next = 0;                  // input: first byte not handed out
  std::size_t filled = 0;                // bytes held in the buffer
  bool endOfData = false;                // input: end of file or Ctrl-Z met
  bool replaced = false;                 // output: the file has been cut
  bool given = false;                    // output: a byte has been given to it
  CutOutput cut = CutOutput::Kept;       // output: what a failure end leaves
  std::uint64_t bytesRead = 0;           // input: read from the file so far
  std::uint64_t readLimit = UINT64_MAX;  // input: bytes the file may give
  std::uint8_t column = 0;               // output: bytes >= 32 since the last CR
  bool counted = false;                  // input: its reads go to countReads_
  bool readingAgain = false;             // input: readAgain has taken it back
  bool isWorkFile = false;               // a work file (WorkFile, WorkFileInput)
  std::uint64_t bytesWritten = 0;        // output: written out to the file so far
  std::uint64_t workFileSize = 0;        // input: bytes the table wrote to this work file
  bool held = false;                     // output: closed unplaced, for the commit
};

namespace {

/// True when a failure end must drop what the channel wrote and leave the
/// earlier file of its name as it was: an output given no byte, one that
/// is of use only whole, and one whose cut content would take the place of
/// a whole earlier file.  A work file, and a new output given bytes, keep
/// what was written.
bool droppedAtFailureEnd(const TextChannel& channel) {
  return channel.isOutput && (!channel.given || channel.cut == CutOutput::Dropped ||
                              channel.file->replacesEarlierFile());
}

}  // namespace

ChannelTable::ChannelTable(FileSystem& files, Text folder, RunOutputs& outputs)
    : files_(files), folder_(std::move(folder)), outputs_(&outputs) {}

ChannelTable::ChannelTable(FileSystem& files, Text folder)
    : files_(files),
      folder_(folder),
      ownOutputs_(std::make_unique<RunOutputs>(files, std::move(folder))),
      outputs_(ownOutputs_.get()) {}

ChannelTable::~ChannelTable() {
  // Reached only when the program left by an unforeseen exception: save
  // what can be saved, as at any failure end.
  for (int channel = 1; channel <= 255; ++channel) {
    try {
      closeAtFailureEnd(channel, CallSite::current());
    } catch (const Failure&) {
    }
  }
}

void ChannelTable::openForInput(int channel, const FileName& name, const CallSite& site) {
  openFile(channel, name, OpenMode::Input, site);
}

void ChannelTable::openForOutput(int channel, const FileName& name, CutOutput cut,
                                 const CallSite& site) {
  openFile(channel, name, OpenMode::Output, site);
  channels_[channel]->cut = cut;
}

void ChannelTable::openForTwoPasses(int channel, const FileName& name, const CallSite& site) {
  openFile(channel, name, OpenMode::Input, site);
  giveLargeBlock(channel, site);
  FailureCode failure = FailureCode::PathFileAccessError;
  if (!channels_[channel]->file->keepForRereading(&failure)) {
    std::unique_ptr<TextChannel> failing = std::move(channels_[channel]);
    failing->file->abandon();
    raiseFileFailure(failure, failing->shownName, site);
  }
}

void ChannelTable::readAgain(int channel, const CallSite& site) {
  TextChannel* open = openChannel(channel, site);
  if (open->isOutput) raiseFailure(FailureCode::BadFileMode, site);
  FailureCode failure = FailureCode::PathFileAccessError;
  if (!open->file->rewind(&failure)) raiseFileFailure(failure, open->shownName, site);
  open->readingAgain = true;
  open->readLimit = open->bytesRead;
  open->bytesRead = 0;
  open->next = 0;
  open->filled = 0;
  open->endOfData = false;
}

void ChannelTable::openForScan(int channel, const FileName& name, const CallSite& site) {
  openFile(channel, name, OpenMode::Input, site);
  giveLargeBlock(channel, site);
}

void ChannelTable::openWorkFileForInput(int channel, const Text& name, const CallSite& site) {
  openFile(channel, name, OpenMode::WorkFileInput, site);
  giveLargeBlock(channel, site);
}

void ChannelTable::openWorkFileForOutput(int channel, const Text& name, const CallSite& site) {
  // 512-byte blocks, which the disk gathers into large writes.
  openFile(channel, name, OpenMode::WorkFile, site);
}

void ChannelTable::openForGatheredOutput(int channel, const FileName& name, CutOutput cut,
                                         const CallSite& site) {
  openFile(channel, name, OpenMode::Output, site);
  channels_[channel]->cut = cut;
  giveLargeBlock(channel, site);
}

void ChannelTable::giveLargeBlock(int channel, const CallSite& site) {
  TextChannel& opened = *channels_[channel];
  try {
    opened.largeBlock = std::make_unique<char[]>(kLargeBlockSize);
  } catch (const std::bad_alloc&) {
    channels_[channel]->file->abandon();
    channels_[channel].reset();
    raiseFailure(FailureCode::OutOfMemory, site);
  }
  opened.block = opened.largeBlock.get();
  opened.blockSize = kLargeBlockSize;
}

void ChannelTable::openFile(int channel, const FileName& name, OpenMode mode,
                            const CallSite& site) {
  const bool forOutput = mode == OpenMode::Output || mode == OpenMode::WorkFile;
  const ResolvedName resolved = resolveName(name, folder());
  const Text shown = name.shown();
  auto fail = [&](FailureCode failure) { raiseFileFailure(failure, shown, site); };
  if (resolved.kind == ResolvedName::Kind::Invalid) fail(resolved.failure);
  if (channel < 1 || channel > 255) fail(FailureCode::BadFileNameOrNumber);
  if (channels_[channel]) fail(FailureCode::FileAlreadyOpen);
  if (resolved.kind == ResolvedName::Kind::Device) {
    fail(FailureCode::DeviceUnavailable);
  }
  // A file being written may be open nowhere else; one being read may be
  // read on several channels.  Reading a file while a channel replaces it
  // would hand out a fragment of its old content or of the new one.
  for (const auto& other : channels_) {
    if (other && other->resolvedName == resolved.key && (forOutput || other->isOutput)) {
      fail(FailureCode::FileAlreadyOpen);
    }
  }
  std::unique_ptr<TextChannel> opened;
  try {
    opened = std::make_unique<TextChannel>();
  } catch (const std::bad_alloc&) {
    fail(FailureCode::OutOfMemory);
  }
  FailureCode failure = FailureCode::FileNotFound;
  switch (mode) {
    case OpenMode::Input:
      opened->file = files_.openExisting(resolved.path, &failure);
      opened->counted = countReads_ && resolved.path == countedPath_;
      break;
    case OpenMode::WorkFileInput:
      opened->file = files_.openExistingNoFollow(resolved.path, &failure);
      for (const auto& [key, size] : workFilesWritten_) {
        if (key != resolved.key) continue;
        opened->counted = static_cast<bool>(countReads_);
        opened->workFileSize = size;
      }
      break;
    case OpenMode::Output:
      opened->file = files_.createReplacement(resolved.path, &failure);
      if (opened->file && outputs_->holdsOpened(*opened->file)) opened->held = true;
      break;
    case OpenMode::WorkFile: opened->file = files_.createAfresh(resolved.path, &failure); break;
  }
  if (!opened->file) fail(failure);
  opened->number = channel;
  opened->isOutput = forOutput;
  opened->isWorkFile = mode == OpenMode::WorkFile || mode == OpenMode::WorkFileInput;
  opened->resolvedName = resolved.key;
  opened->shownName = shown;
  channels_[channel] = std::move(opened);
}

TextChannel* ChannelTable::openChannel(int channel, const CallSite& site) {
  if (channel < 1 || channel > 255 || !channels_[channel]) {
    raiseFailure(FailureCode::BadFileNameOrNumber, site);
  }
  return channels_[channel].get();
}

TextChannel& ChannelTable::outputChannel(int channel, const CallSite& site) {
  TextChannel* open = openChannel(channel, site);
  if (!open->isOutput) raiseFailure(FailureCode::BadFileMode, site);
  return *open;
}

void ChannelTable::failChannel(int channel, FailureCode failure, const CallSite& site) {
  std::unique_ptr<TextChannel> failing = std::move(channels_[channel]);
  if (failing && failing->file) {
    // What the disk took is left, as at any failure end.
    FailureCode ignored;
    if (droppedAtFailureEnd(*failing)) {
      failing->file->abandon();
    } else if (failing->held) {
      if (failing->file->closeUnplaced(&ignored)) {
        outputs_->keepClosed(std::move(failing->file), failing->shownName);
      }
    } else {
      failing->file->close(&ignored);
    }
  }
  raiseFileFailure(failure, failing ? failing->shownName : Text(), site);
}

void ChannelTable::writeOut(TextChannel& channel, const CallSite& site) {
  FailureCode failure = FailureCode::PathFileAccessError;
  if (!channel.replaced) {
    channel.replaced = true;
    if (!channel.file->truncate(&failure)) failChannel(channel.number, failure, site);
  }
  const std::size_t size = channel.filled;
  channel.filled = 0;
  if (size > 0 && !channel.file->write(channel.block, size, &failure)) {
    failChannel(channel.number, failure, site);
  }
  channel.bytesWritten += size;
}

void ChannelTable::writeOutLast(TextChannel& channel, const CallSite& site) {
  writeOut(channel, site);
  // What the disk gathered of the blocks goes to the file here, so that a
  // failure to write it is this write-out's, as it would be block by block.
  FailureCode failure = FailureCode::PathFileAccessError;
  if (!channel.file->flush(&failure)) failChannel(channel.number, failure, site);
}

void ChannelTable::writeBytes(TextChannel& channel, const char* data, std::size_t size,
                              const CallSite& site) {
  // The column counts bytes of code 32 and above since the last carriage
  // return, in 8 bits; only the bytes after a carriage return in the text
  // matter.  Most texts hold no byte below 32 at all: all of them count.
  if (findByteBelow32(data, data + size) == data + size) {
    channel.column = static_cast<std::uint8_t>(channel.column + size);
    putBytes(channel, data, size, site);
    return;
  }
  const char* counted = data;
  if (const auto lastReturn = std::string_view(data, size).rfind(kCarriageReturn);
      lastReturn != std::string_view::npos) {
    counted = data + lastReturn + 1;
    channel.column = 0;
  }
  channel.column = static_cast<std::uint8_t>(channel.column + countPrintable(counted, data + size));
  putBytes(channel, data, size, site);
}

void ChannelTable::putBytes(TextChannel& channel, const char* data, std::size_t size,
                            const CallSite& site) {
  channel.given = true;
  if (size <= channel.blockSize - channel.filled) {
    // Room in the block: the common case.
    std::memcpy(channel.block + channel.filled, data, size);
    channel.filled += size;
    return;
  }
  while (size > 0) {
    if (channel.filled == channel.blockSize) writeOut(channel, site);
    const std::size_t part = std::min(size, channel.blockSize - channel.filled);
    std::memcpy(channel.block + channel.filled, data, part);
    channel.filled += part;
    data += part;
    size -= part;
  }
}

void ChannelTable::writeText(int channel, const Text& text, const CallSite& site) {
  TextChannel& open = outputChannel(channel, site);
  writeBytes(open, text.data(), text.size(), site);
}

void ChannelTable::writeLine(int channel, const Text& text, const CallSite& site) {
  TextChannel& open = outputChannel(channel, site);
  // The line end's carriage return sets the column to 0 and its line feed
  // leaves it there, whatever the text held: nothing to count.
  open.column = 0;
  if (text.size() + 2 <= open.blockSize - open.filled) {
    // The whole line fits in the block: the common case.
    char* const place = open.block + open.filled;
    std::memcpy(place, text.data(), text.size());
    place[text.size()] = kCarriageReturn;
    place[text.size() + 1] = kLineFeed;
    open.filled += text.size() + 2;
    open.given = true;
    return;
  }
  putBytes(open, text.data(), text.size(), site);
  static constexpr char kLineEnd[] = {kCarriageReturn, kLineFeed};
  putBytes(open, kLineEnd, sizeof kLineEnd, site);
}

void ChannelTable::writeLinePieces(int channel, std::initializer_list<std::string_view> pieces,
                                   const CallSite& site) {
  TextChannel& open = outputChannel(channel, site);
  open.column = 0;  // as writeLine: the line end leaves it at 0
  std::size_t size = 2;
  for (const std::string_view piece : pieces) size += piece.size();
  if (size <= open.blockSize - open.filled) {
    char* place = open.block + open.filled;
    for (const std::string_view piece : pieces) {
      // An empty view may hold no address at all: nothing to copy from.
      if (piece.empty()) continue;
      std::memcpy(place, piece.data(), piece.size());
      place += piece.size();
    }
    place[0] = kCarriageReturn;
    place[1] = kLineFeed;
    open.filled += size;
    open.given = true;
    return;
  }
  for (const std::string_view piece : pieces) {
    if (!piece.empty()) putBytes(open, piece.data(), piece.size(), site);
  }
  static constexpr char kLineEnd[] = {kCarriageReturn, kLineFeed};
  putBytes(open, kLineEnd, sizeof kLineEnd, site);
}

void ChannelTable::writeZoned(int channel, const Text& text, const CallSite& site) {
  TextChannel& open = outputChannel(channel, site);
  writeBytes(open, text.data(), text.size(), site);
  static constexpr char kBlanks[kZoneWidth + 1] = "              ";
  const std::size_t blanks = kZoneWidth - open.column % kZoneWidth;
  open.column = static_cast<std::uint8_t>(open.column + blanks);
  putBytes(open, kBlanks, blanks, site);
}

bool ChannelTable::fillBuffer(TextChannel& channel, const CallSite& site) {
  if (channel.endOfData) return false;
  // A stop point at every block as well as at every line, so that a stop
  // signal ends even a line that never ends (NULs from /dev/zero, dropped
  // one by one) within a block's read.
  stopIfSignalled();
  FailureCode failure = FailureCode::PathFileAccessError;
  // A second pass reads no byte that the first did not.
  const std::size_t wanted = static_cast<std::size_t>(
      std::min<std::uint64_t>(channel.blockSize, channel.readLimit - channel.bytesRead));
  const long count = wanted == 0 ? 0 : channel.file->read(channel.block, wanted, &failure);
  if (count < 0) raiseFileFailure(failure, channel.shownName, site);
  channel.bytesRead += static_cast<std::uint64_t>(count);
  if (count > 0 && channel.counted) {
    const CountedReading reading = channel.isWorkFile     ? CountedReading::WorkFileBack
                                   : channel.readingAgain ? CountedReading::ListingAgain
                                                          : CountedReading::Listing;
    countReads_(std::string_view(channel.block, static_cast<std::size_t>(count)), reading,
                channel.workFileSize);
  }
  channel.next = 0;
  channel.filled = static_cast<std::size_t>(count);
  if (count == 0 && wanted > 0 && channel.readLimit != UINT64_MAX) {
    // The file is shorter than the first pass found it: cut or replaced
    // meanwhile.  Its lines read again would not be those the first pass
    // saw, and what is built on them (the names claimed) would not hold.
    raiseExplainedFailure(FailureCode::PathFileAccessError, channel.shownName,
                          channel.shownName + " grew shorter while it was read: " +
                              std::to_string(channel.readLimit) + " bytes in the first pass, " +
                              std::to_string(channel.bytesRead) + " in the second",
                          site);
  }
  if (count == 0) channel.endOfData = true;
  return count > 0;
}

bool ChannelTable::hasData(TextChannel& channel, const CallSite& site) {
  if (channel.endOfData) return false;
  if (channel.next == channel.filled && !fillBuffer(channel, site)) return false;
  if (channel.block[channel.next] == kCtrlZ) {
    channel.endOfData = true;
    return false;
  }
  return true;
}

bool ChannelTable::atEnd(int channel, const CallSite& site) {
  TextChannel* open = openChannel(channel, site);
  if (open->isOutput) raiseFailure(FailureCode::BadFileMode, site);
  return !hasData(*open, site);
}

Text ChannelTable::readLine(int channel, const CallSite& site) {
  Text line;
  readLine(channel, line, site);
  return line;
}

void ChannelTable::readLine(int channel, Text& line, const CallSite& site) {
  // Every conversion loop comes here once a line: the place where a stop
  // signal from outside ends it, with all written lines still whole.
  stopIfSignalled();
  TextChannel* open = openChannel(channel, site);
  if (open->isOutput || !hasData(*open, site)) {
    raiseFailure(FailureCode::InputPastEndOfFile, site);
  }
  TextChannel& input = *open;
  line.clear();
  auto append = [&](const char* bytes, std::size_t size) {
    if (line.size() + size > kLongestLine) {
      raiseFileFailure(FailureCode::IllegalFunctionCall, input.shownName, site);
    }
    line.append(bytes, size);
  };
  // True while the line's last byte is a line feed that belongs to it: a
  // carriage return right after such a run is part of the line as well.
  bool afterLineFeeds = false;
  for (;;) {
    if (input.next == input.filled && !fillBuffer(input, site)) return;
    const char* begin = input.block + input.next;
    const char* end = input.block + input.filled;
    const char* special = findSpecial(begin, end);
    if (special != begin) {
      append(begin, static_cast<std::size_t>(special - begin));
      afterLineFeeds = false;
      input.next += static_cast<std::size_t>(special - begin);
    }
    if (special == end) continue;
    const char byte = *special;
    switch (byte) {
      case kNul:
        // Dropped without a trace: it neither ends nor breaks a run.
        ++input.next;
        break;
      case kCtrlZ:
        // Left unread: nothing at or after a Ctrl-Z is ever delivered.
        input.endOfData = true;
        return;
      case kLineFeed:
        ++input.next;
        if (lineFeedEndsLine_) return;
        append(&byte, 1);
        afterLineFeeds = true;
        break;
      case kCarriageReturn:
        ++input.next;
        if (afterLineFeeds) {
          append(&byte, 1);
          afterLineFeeds = false;
          break;
        }
        if (input.next == input.filled) fillBuffer(input, site);
        if (input.next < input.filled && input.block[input.next] == kLineFeed) {
          ++input.next;
        }
        return;
    }
  }
}

std::string_view ChannelTable::readLineInPlace(int channel, Text& spare, const CallSite& site) {
  stopIfSignalled();
  TextChannel* open = openChannel(channel, site);
  if (!open->isOutput && !open->endOfData && open->next < open->filled) {
    TextChannel& input = *open;
    const char* const begin = input.block + input.next;
    const char* const end = input.block + input.filled;
    const char* const special = findSpecial(begin, end);
    const std::size_t length = static_cast<std::size_t>(special - begin);
    // A line that begins with a Ctrl-Z is no line: readLine fails on it.
    if (special != end && length <= kLongestLine && (length > 0 || *special != kCtrlZ)) {
      const std::string_view line(begin, length);
      const std::size_t at = input.next + length;
      switch (*special) {
        case kCarriageReturn:
          // The line feed after it must be in the block to be taken here.
          if (at + 1 < input.filled) {
            input.next = at + 1 + (input.block[at + 1] == kLineFeed ? 1 : 0);
            return line;
          }
          break;
        case kLineFeed:
          if (lineFeedEndsLine_) {
            input.next = at + 1;
            return line;
          }
          break;
        case kCtrlZ:
          input.next = at;
          input.endOfData = true;
          return line;
        default: break;  // a NUL, dropped from the line: gathered below
      }
    }
  }
  readLine(channel, spare, site);
  return spare;
}

void ChannelTable::closeChannel(int channel, const CallSite& site) {
  if (channel < 1 || channel > 255 || !channels_[channel]) return;
  TextChannel& open = *channels_[channel];
  if (open.isOutput) writeOutLast(open, site);  // frees the channel if it fails
  std::unique_ptr<TextChannel> closing = std::move(channels_[channel]);
  FailureCode failure = FailureCode::PathFileAccessError;
  if (closing->held) {
    if (!closing->file->closeUnplaced(&failure)) {
      raiseFileFailure(failure, closing->shownName, site);
    }
    outputs_->keepClosed(std::move(closing->file), closing->shownName);
    return;
  }
  if (!closing->file->close(&failure) && closing->isOutput) {
    raiseFileFailure(failure, closing->shownName, site);
  }
  // How much a work file holds, for counting its reading back.
  if (closing->isOutput && closing->isWorkFile) {
    std::erase_if(workFilesWritten_,
                  [&](const auto& written) { return written.first == closing->resolvedName; });
    workFilesWritten_.emplace_back(closing->resolvedName, closing->bytesWritten);
  }
}

void ChannelTable::closeAllChannels(const CallSite& site) {
  for (int channel = 1; channel <= 255; ++channel) closeChannel(channel, site);
}

void ChannelTable::closeAtFailureEnd(int channel, const CallSite& site) {
  if (channel < 1 || channel > 255 || !channels_[channel]) return;
  if (droppedAtFailureEnd(*channels_[channel])) {
    std::unique_ptr<TextChannel> dropped = std::move(channels_[channel]);
    dropped->file->abandon();
    return;
  }
  closeChannel(channel, site);
}

void ChannelTable::closeAllAtFailureEnd(const CallSite& site) {
  for (int channel = 1; channel <= 255; ++channel) closeAtFailureEnd(channel, site);
  outputs_->settleAtFailureEnd(site);
}

}  // namespace bbs
