// Reads arbitrary file bytes through the channel table, on two channels over
// the same file at once, and compares every line with a plain byte-by-byte
// reading of the line rules: a carriage return ends a line (and takes a line
// feed right after it along); line feeds are part of the line, and so is
// one carriage return right after a run of them; NUL is dropped; a Ctrl-Z or
// the end of the file ends the data.  So the reading ends, no line holds a
// NUL or a Ctrl-Z, nothing is delivered that the file does not hold, and a
// line longer than 32766 bytes shows only as "Illegal function call".  The
// line count of the line-end check agrees with that reading.
//
// The disk hands out reads shorter than asked for when the input says so,
// so that lines and line ends fall across block ends at every place.
//
// Each line is read by readLine into a new text or one text reused, or by
// readLineInPlace, as the input chooses.
//
// Input: a byte for the number of times the rest is repeated to make the
// file (so that lines past the longest line are within reach), a byte of
// reading choices, a byte for the read sizes, then the file's bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/base/failure.h"
#include "console/files/line_ends.h"
#include "console/files/text_channel.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/failure_of.h"
#include "tests/support/memory_file_system.h"

namespace {

using bbs::fuzz::check;
using bbs::testing::failureOf;

constexpr std::size_t kLongestLine = 32766;
constexpr char kCtrlZ = 26;

/// The lines a reading by the rules gives, and how it ends.
struct ExpectedReading {
  std::vector<std::string> lines;
  bool endsTooLong = false;  // the line after `lines` is over 32766 bytes
};

ExpectedReading readByTheRules(std::string_view file) {
  ExpectedReading reading;
  std::size_t end = file.find(kCtrlZ);
  if (end == std::string_view::npos) end = file.size();
  std::size_t at = 0;
  while (at < end) {
    std::string line;
    bool afterLineFeeds = false;
    bool ended = false;
    while (at < end && !ended) {
      const char byte = file[at++];
      switch (byte) {
        case '\0': break;
        case '\n':
          line += byte;
          afterLineFeeds = true;
          break;
        case '\r':
          if (afterLineFeeds) {
            line += byte;
            afterLineFeeds = false;
          } else {
            if (at < end && file[at] == '\n') ++at;
            ended = true;
          }
          break;
        default:
          line += byte;
          afterLineFeeds = false;
          break;
      }
      if (line.size() > kLongestLine) {
        reading.endsTooLong = true;
        return reading;
      }
    }
    reading.lines.push_back(std::move(line));
  }
  return reading;
}

/// A disk whose files deliver at most a changing number of bytes per read.
class ShortReadFileSystem : public bbs::FileSystem {
 public:
  ShortReadFileSystem(bbs::MemoryFileSystem& disk, std::uint8_t step) : disk_(disk), step_(step) {}

  bbs::Text currentDirectory() override { return disk_.currentDirectory(); }
  std::unique_ptr<bbs::DiskFile> openExisting(const bbs::Text& path,
                                              bbs::FailureCode* failure) override {
    auto file = disk_.openExisting(path, failure);
    if (!file || step_ == 0) return file;
    return std::make_unique<ShortReadFile>(std::move(file), step_);
  }
  std::unique_ptr<bbs::DiskFile> openExistingNoFollow(const bbs::Text& path,
                                                      bbs::FailureCode* failure) override {
    return openExisting(path, failure);
  }
  std::unique_ptr<bbs::DiskFile> createAfresh(const bbs::Text& path,
                                              bbs::FailureCode* failure) override {
    return disk_.createAfresh(path, failure);
  }
  std::unique_ptr<bbs::DiskFile> createReplacement(const bbs::Text& path,
                                                   bbs::FailureCode* failure) override {
    return disk_.createReplacement(path, failure);
  }
  bool mayReplace(const bbs::Text& path, bbs::FailureCode* failure) override {
    return disk_.mayReplace(path, failure);
  }
  std::vector<bbs::Text> removeLeftovers(const bbs::Text& directory) override {
    return disk_.removeLeftovers(directory);
  }
  std::unique_ptr<bbs::CommitNote> noteCommit(
      const std::vector<bbs::ReplacementPaths>& outputs) override {
    return disk_.noteCommit(outputs);
  }
  bbs::Text folderIdentity(const bbs::Text& directory) override {
    return disk_.folderIdentity(directory);
  }
  bool sameFile(const bbs::Text& first, const bbs::Text& second) override {
    return disk_.sameFile(first, second);
  }
  std::unique_ptr<bbs::FolderLock> lockFolder(const bbs::Text& directory,
                                              bbs::FailureCode* failure) override {
    return disk_.lockFolder(directory, failure);
  }
  bool remove(const bbs::Text& path) override { return disk_.remove(path); }

 private:
  class ShortReadFile : public bbs::DiskFile {
   public:
    ShortReadFile(std::unique_ptr<bbs::DiskFile> file, std::uint8_t step)
        : file_(std::move(file)), step_(step) {}
    long read(char* buffer, std::size_t size, bbs::FailureCode* failure) override {
      // 1 to 512 bytes, a different count each time.
      reads_ += step_;
      const std::size_t most = 1 + (reads_ * 37u) % 512u;
      return file_->read(buffer, size < most ? size : most, failure);
    }
    bool write(const char* data, std::size_t size, bbs::FailureCode* failure) override {
      return file_->write(data, size, failure);
    }
    bool truncate(bbs::FailureCode* failure) override { return file_->truncate(failure); }
    bool close(bbs::FailureCode* failure) override { return file_->close(failure); }
    void abandon() override { file_->abandon(); }
    bool rewind(bbs::FailureCode* failure) override { return file_->rewind(failure); }

   private:
    std::unique_ptr<bbs::DiskFile> file_;
    std::uint8_t step_;
    unsigned reads_ = 0;
  };

  bbs::MemoryFileSystem& disk_;
  std::uint8_t step_;
};

/// One channel's reading, checked against the expected lines.
struct Reader {
  explicit Reader(int number) : channel(number) {}
  int channel;
  std::size_t nextLine = 0;
  bool done = false;
  bbs::Text reused;  // the storage the reusing readLine fills

  /// Takes one step: the next line, or the check of the end.
  void step(bbs::ChannelTable& channels, const ExpectedReading& expected, bool askAtEndFirst,
            bool reuse, bool inPlace) {
    if (done) return;
    // The line as the chosen reading gives it.
    const auto read = [&] {
      if (inPlace) return bbs::Text(channels.readLineInPlace(channel, reused));
      if (reuse) {
        channels.readLine(channel, reused);
        return reused;
      }
      return channels.readLine(channel);
    };
    if (nextLine < expected.lines.size()) {
      if (askAtEndFirst) check(!channels.atEnd(channel), "atEnd before a line that is there");
      const bbs::Text line = read();
      check(line.find('\0') == bbs::Text::npos, "a line holds a NUL");
      check(line.find(kCtrlZ) == bbs::Text::npos, "a line holds a Ctrl-Z");
      check(line.size() <= kLongestLine, "a line is longer than 32766");
      check(line == expected.lines[nextLine], "a line differs from the rules' reading");
      ++nextLine;
      return;
    }
    done = true;
    if (expected.endsTooLong) {
      check(failureOf([&] { read(); }) == bbs::FailureCode::IllegalFunctionCall,
            "a line over 32766 bytes is not \"Illegal function call\"");
      return;
    }
    check(channels.atEnd(channel), "atEnd false after the last line");
    check(channels.atEnd(channel), "atEnd changes when asked again");
    check(failureOf([&] { read(); }) == bbs::FailureCode::InputPastEndOfFile,
          "reading past the end is not \"Input past end of file\"");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bbs::fuzz::FuzzInput input(data, size);
  const int repeats = 1 + input.byte() % 20;
  const std::uint8_t choices = input.byte();
  const std::uint8_t readStep = input.byte();
  const std::string_view part = input.rest();
  std::string file;
  file.reserve(part.size() * static_cast<std::size_t>(repeats));
  for (int i = 0; i < repeats; ++i) file += part;

  const ExpectedReading expected = readByTheRules(file);
  std::size_t delivered = 0;
  for (const auto& line : expected.lines) delivered += line.size();
  check(delivered <= file.size(), "the rules' reading outgrew the file");

  // The count of lines that the warning about lone line feeds gives agrees
  // with the reading, whatever the pieces the bytes come in.
  if (!expected.endsTooLong) {
    bbs::LineEndCount count;
    const std::size_t piece = 1 + readStep;
    for (std::size_t at = 0; at < file.size(); at += piece) {
      count.add(std::string_view(file).substr(at, piece));
    }
    bool lineFeedInALine = false;
    for (const auto& line : expected.lines) lineFeedInALine |= line.find('\n') != std::string::npos;
    check(count.dosLines() == expected.lines.size(), "the line count differs from the reading");
    check(count.hasLoneLineFeed() == lineFeedInALine,
          "a lone line feed is seen where no line holds one, or missed");
  }

  bbs::MemoryFileSystem disk;
  disk.addFile("LISTING.TXT", file);
  ShortReadFileSystem files(disk, readStep);
  bbs::ChannelTable channels(files);
  channels.openForInput(1, "LISTING.TXT");
  channels.openForInput(2, "listing.txt");  // the same file, read alongside

  // Bit 0: ask atEnd before each line; bit 1: reuse the line's storage;
  // bit 2: read each line in place (readLineInPlace, the storage its
  // spare); all of it seeds the choice of the channel that takes the next
  // step.
  Reader readers[2] = {Reader(1), Reader(2)};
  unsigned pattern = choices;
  while (!readers[0].done || !readers[1].done) {
    pattern = pattern * 1103515245u + 12345u;
    Reader& reader = readers[readers[0].done ? 1 : readers[1].done ? 0 : (pattern >> 16) & 1];
    reader.step(channels, expected, (choices & 1) != 0, (choices & 2) != 0, (choices & 4) != 0);
  }
  channels.closeAllChannels();
  return 0;
}
