/*
 * Shows how much of a listing has been read as a percentage redrawn in place on one line.
 * ProgressFileSystem passes its calls to another file system, but wraps the listing when
 * openExisting opens it. Each successful read of the wrapped file then goes to
 * ProgressLine::advance, which decides by the clock and the last shown percentage whether to draw.
 * After finish, further reads draw nothing.
 */
#include "console/progress_line.h"

#include <algorithm>

namespace bbs {
namespace {

/// A listing file whose reads go on to the progress line.
class CountedFile : public DiskFile {
 public:
  // Owns the file but only refers to the progress line, which must outlive it.
  CountedFile(std::unique_ptr<DiskFile> file, ProgressLine& progress)
      : file_(std::move(file)), progress_(progress) {}

  long read(char* buffer, std::size_t size, FailureCode* failure) override {
    const long count = file_->read(buffer, size, failure);
    // An empty or failed read moves nothing on, and a negative count must not reach the unsigned
    // total.
    if (count > 0) progress_.advance(static_cast<std::uint64_t>(count));
    return count;
  }
  bool write(const char* data, std::size_t size, FailureCode* failure) override {
    return file_->write(data, size, failure);
  }
  bool truncate(FailureCode* failure) override { return file_->truncate(failure); }
  bool close(FailureCode* failure) override { return file_->close(failure); }
  void abandon() override { file_->abandon(); }
  bool keepForRereading(FailureCode* failure) override {
    return file_->keepForRereading(failure);
  }
  // The bytes counted so far stay counted, so a second reading adds to them.
  bool rewind(FailureCode* failure) override { return file_->rewind(failure); }

 private:
  std::unique_ptr<DiskFile> file_;
  ProgressLine& progress_;
};

}  // namespace

// nextDraw_ calls clock_, so clock_ must be declared before it in the class. The first draw waits
// for kFirstDraw, so a run that ends sooner shows no line.
ProgressLine::ProgressLine(std::string label, std::uint64_t total, Writer write,
                           Clock clock)
    : label_(std::move(label)),
      total_(total),
      write_(std::move(write)),
      clock_(std::move(clock)),
      nextDraw_(clock_() + kFirstDraw) {}

void ProgressLine::advance(std::uint64_t bytes) {
  read_ += bytes;
  // Zero means there is no percentage to show, and also guards the division below; finish sets it
  // to silence later reads.
  if (total_ == 0) return;
  const auto now = clock_();
  if (now < nextDraw_) return;
  // Moved on even when the percentage turns out unchanged, so the next look still waits for
  // kRedraw.
  nextDraw_ = now + kRedraw;
  // Rounds down and stops at 100: 999 of 1000 bytes give 99, and 1500 of 1000, as after a rewind,
  // give 100.
  const int percent =
      static_cast<int>(std::min<std::uint64_t>(100, read_ * 100 / total_));
  if (percent != shownPercent_) draw(percent);
}

void ProgressLine::draw(int percent) {
  std::string line = label_ + " " + std::to_string(percent) + "%";
  // Measured before the padding, so it counts only the visible text.
  const std::size_t width = line.size();
  // A shorter line than the last (a shorter number never comes, but a
  // label may hold anything) leaves nothing of the last behind.
  if (width < shownWidth_) line.append(shownWidth_ - width, ' ');
  write_("\r" + line);
  shownPercent_ = percent;
  shownWidth_ = std::max(shownWidth_, width);
}

// Blanks the widest line drawn and returns the cursor to column one, so other text can start
// there. When nothing was drawn, nothing is written.
void ProgressLine::finish() {
  if (shownWidth_ > 0) write_("\r" + std::string(shownWidth_, ' ') + "\r");
  shownWidth_ = 0;
  total_ = 0;
}

ProgressFileSystem::ProgressFileSystem(FileSystem& files, Text listingPath,
                                       ProgressLine& progress)
    : files_(files), listingPath_(std::move(listingPath)), progress_(progress) {}

Text ProgressFileSystem::currentDirectory() { return files_.currentDirectory(); }

std::unique_ptr<DiskFile> ProgressFileSystem::openExisting(const Text& path,
                                                           FailureCode* failure) {
  std::unique_ptr<DiskFile> file = files_.openExisting(path, failure);
  // The path must match the listing's spelling exactly; sameFile is not asked. A failed open
  // returns null, with the failure as the inner file system left it.
  if (!file || path != listingPath_) return file;
  return std::make_unique<CountedFile>(std::move(file), progress_);
}

// Unwrapped even for the listing's path, as are the opens below: reads through these files leave
// the percentage alone.
std::unique_ptr<DiskFile> ProgressFileSystem::openExistingNoFollow(const Text& path,
                                                                   FailureCode* failure) {
  return files_.openExistingNoFollow(path, failure);
}

std::unique_ptr<DiskFile> ProgressFileSystem::openOrCreate(const Text& path,
                                                           FailureCode* failure) {
  return files_.openOrCreate(path, failure);
}

std::unique_ptr<DiskFile> ProgressFileSystem::createAfresh(const Text& path,
                                                           FailureCode* failure) {
  return files_.createAfresh(path, failure);
}

std::unique_ptr<DiskFile> ProgressFileSystem::createReplacement(const Text& path,
                                                                FailureCode* failure) {
  return files_.createReplacement(path, failure);
}

bool ProgressFileSystem::mayReplace(const Text& path, FailureCode* failure) {
  return files_.mayReplace(path, failure);
}

void ProgressFileSystem::removeLeftovers(const Text& directory) {
  files_.removeLeftovers(directory);
}

Text ProgressFileSystem::folderIdentity(const Text& directory) {
  return files_.folderIdentity(directory);
}

bool ProgressFileSystem::sameFile(const Text& first, const Text& second) {
  return files_.sameFile(first, second);
}

std::unique_ptr<FolderLock> ProgressFileSystem::lockFolder(const Text& directory,
                                                           FailureCode* failure) {
  return files_.lockFolder(directory, failure);
}

bool ProgressFileSystem::remove(const Text& path) { return files_.remove(path); }

}  // namespace bbs
