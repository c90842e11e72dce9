// The channels' line I/O: readLine over a listing held in memory (the
// channel's own cost) and over a file on disk (with the 512-byte reads), and
// writeLine into a file that keeps nothing (the channel's cost) and onto disk.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/sample_listing.h"
#include "console/files/posix_file_system.h"
#include "console/files/text_channel.h"

namespace bbs {
namespace {

constexpr int kListingLines = 100000;

/// One file held in memory for reading; written bytes are counted and
/// dropped.  Unlike MemoryFileSystem it keeps no log, so the channel's
/// own work is what is measured.
class BufferFileSystem : public FileSystem {
 public:
  explicit BufferFileSystem(std::string bytes) : bytes_(std::move(bytes)) {}

  Text currentDirectory() override { return "/WORK"; }
  std::unique_ptr<DiskFile> openExisting(const Text&, FailureCode*) override {
    return std::make_unique<BufferFile>(bytes_);
  }
  std::unique_ptr<DiskFile> openExistingNoFollow(const Text&, FailureCode*) override {
    return std::make_unique<BufferFile>(bytes_);
  }
  std::unique_ptr<DiskFile> createAfresh(const Text&, FailureCode*) override {
    return std::make_unique<BufferFile>(bytes_);
  }
  std::unique_ptr<DiskFile> createReplacement(const Text&, FailureCode*) override {
    return std::make_unique<BufferFile>(bytes_);
  }
  bool mayReplace(const Text&, FailureCode*) override { return true; }
  std::vector<Text> removeLeftovers(const Text&) override { return {}; }
  std::unique_ptr<CommitNote> noteCommit(const std::vector<ReplacementPaths>&) override {
    return std::make_unique<CommitNote>();
  }
  Text folderIdentity(const Text& directory) override { return directory; }
  bool sameFile(const Text&, const Text&) override { return false; }
  std::unique_ptr<FolderLock> lockFolder(const Text&, FailureCode*) override {
    return std::make_unique<FolderLock>();
  }
  bool remove(const Text&) override { return true; }

 private:
  class BufferFile : public DiskFile {
   public:
    explicit BufferFile(const std::string& bytes) : bytes_(bytes) {}
    long read(char* buffer, std::size_t size, FailureCode*) override {
      const std::size_t count = std::min(size, bytes_.size() - position_);
      std::memcpy(buffer, bytes_.data() + position_, count);
      position_ += count;
      return static_cast<long>(count);
    }
    bool write(const char*, std::size_t size, FailureCode*) override {
      benchmark::DoNotOptimize(written_ += size);
      return true;
    }
    bool truncate(FailureCode*) override { return true; }
    bool close(FailureCode*) override { return true; }
    bool rewind(FailureCode*) override {
      position_ = 0;
      return true;
    }

   private:
    const std::string& bytes_;
    std::size_t position_ = 0;
    std::size_t written_ = 0;
  };

  std::string bytes_;
};

/// A scratch directory holding LIST.BBS, removed at the end.
class ScratchListing {
 public:
  explicit ScratchListing(const std::string& bytes) {
    char pattern[] = "/tmp/bbs-bench-XXXXXX";
    directory_ = ::mkdtemp(pattern);
    std::ofstream(directory_ + "/LIST.BBS", std::ios::binary) << bytes;
  }
  ~ScratchListing() {
    std::remove((directory_ + "/LIST.BBS").c_str());
    std::remove((directory_ + "/OUT.DIR").c_str());
    ::rmdir(directory_.c_str());
  }
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
};

/// Reads every line of LIST.BBS on channel 1: into one Text, so that no
/// line allocates, or with inPlace where the channel's block holds it, as
/// the programs read.
void readAll(benchmark::State& state, FileSystem& files, std::size_t bytes, bool inPlace = false) {
  long lines = 0;
  for (auto _ : state) {
    ChannelTable channels(files);
    channels.openForInput(1, "LIST.BBS");
    Text line;
    while (!channels.atEnd(1)) {
      if (inPlace) {
        benchmark::DoNotOptimize(channels.readLineInPlace(1, line).data());
      } else {
        channels.readLine(1, line);
        benchmark::DoNotOptimize(line.data());
      }
      ++lines;
    }
    channels.closeChannel(1);
  }
  state.SetItemsProcessed(lines);
  state.SetBytesProcessed(static_cast<long>(state.iterations() * bytes));
}

void BM_ReadLineFromMemory(benchmark::State& state) {
  const std::string bytes = bench::sampleListingBytes(kListingLines);
  BufferFileSystem files(bytes);
  readAll(state, files, bytes.size());
}
BENCHMARK(BM_ReadLineFromMemory)->Unit(benchmark::kMillisecond);

void BM_ReadLineInPlaceFromMemory(benchmark::State& state) {
  const std::string bytes = bench::sampleListingBytes(kListingLines);
  BufferFileSystem files(bytes);
  readAll(state, files, bytes.size(), true);
}
BENCHMARK(BM_ReadLineInPlaceFromMemory)->Unit(benchmark::kMillisecond);

void BM_ReadLineFromDisk(benchmark::State& state) {
  const std::string bytes = bench::sampleListingBytes(kListingLines);
  ScratchListing scratch(bytes);
  ::chdir(scratch.directory().c_str());
  PosixFileSystem files;
  readAll(state, files, bytes.size());
  ::chdir("/");
}
BENCHMARK(BM_ReadLineFromDisk)->Unit(benchmark::kMillisecond);

/// Writes every DIR line to OUT.DIR on channel 2.
void writeAll(benchmark::State& state, FileSystem& files) {
  const std::vector<std::string> lines = bench::sampleDirLines(kListingLines);
  std::size_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size() + 2;
  for (auto _ : state) {
    ChannelTable channels(files);
    channels.openForOutput(2, "OUT.DIR");
    for (const std::string& line : lines) channels.writeLine(2, line);
    channels.closeChannel(2);
  }
  state.SetItemsProcessed(static_cast<long>(state.iterations() * lines.size()));
  state.SetBytesProcessed(static_cast<long>(state.iterations() * bytes));
}

void BM_WriteLineToNowhere(benchmark::State& state) {
  BufferFileSystem files("");
  writeAll(state, files);
}
BENCHMARK(BM_WriteLineToNowhere)->Unit(benchmark::kMillisecond);

void BM_WriteLineToDisk(benchmark::State& state) {
  ScratchListing scratch("");
  ::chdir(scratch.directory().c_str());
  PosixFileSystem files;
  writeAll(state, files);
  ::chdir("/");
}
BENCHMARK(BM_WriteLineToDisk)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bbs
