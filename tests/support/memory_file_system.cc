/*
 * Plays a disk in memory, with files found by their path in upper case, so that letter case never
 * tells two names apart. Each name leads to a shared entry of spelling and bytes; second names and
 * open files hold the same entry, and so see each other's changes. A replacement is written to an
 * entry of its own, which takes the name only when it is closed or put in place. Most disk
 * operations add a line to `log_`, and tests set beforehand which openings, closings and writes
 * fail.
 */
#include "tests/support/memory_file_system.h"

#include <algorithm>

#include "console/files/file_names.h"

namespace bbs {
namespace {

/// The path of the directory that holds the path ("/" for the root's files).
Text parentOf(const Text& path) {
  // "/DIR/A.TXT" gives "/DIR", while "/A.TXT", with its only slash at 0, gives "/" and not an
  // empty path.
  const auto slash = path.find_last_of('/');
  return slash == 0 || slash == Text::npos ? Text("/") : path.substr(0, slash);
}

}  // namespace

// Each open file has its own position but shares the entry, so a file removed while open keeps its
// bytes until the last holder goes. It refers to the file system throughout and must not outlive
// it.
class MemoryDiskFile : public DiskFile {
 public:
  /// A file open on the entry; with `replaces`, a replacement that puts
  /// the entry in place under that key at its close.
  MemoryDiskFile(MemoryFileSystem& files, std::shared_ptr<MemoryFileSystem::Entry> entry, Text path,
                 std::optional<Text> replaces = std::nullopt, bool replacesEarlier = false)
      : files_(files),
        entry_(std::move(entry)),
        path_(std::move(path)),
        replaces_(std::move(replaces)),
        replacesEarlier_(replacesEarlier) {
    ++files_.openFiles_;
  }
  ~MemoryDiskFile() override {
    // Closing and abandoning have already given up the place among the open files; only a file
    // still open does so here.
    if (open_) --files_.openFiles_;
  }

  long read(char* buffer, std::size_t size, FailureCode*) override {
    // The position is held to the length because cutFile may shorten an open file: read to 10 and
    // then cut to 4, it has 4 - 4 = 0 bytes left, where 4 - 10 would wrap round.
    const std::size_t count =
        std::min(size, entry_->bytes.size() - std::min(position_, entry_->bytes.size()));
    std::copy_n(entry_->bytes.data() + position_, count, buffer);
    position_ += count;
    files_.log_.push_back("read " + path_ + " " + std::to_string(count));
    return static_cast<long>(count);
  }

  bool write(const char* data, std::size_t size, FailureCode* failure) override {
    files_.log_.push_back("write " + path_ + " " + std::to_string(size));
    // On a short disk the part that fits is still written: with 3 bytes of space, a write of 5
    // stores 3, leaves 0 and fails. The space counts bytes written, so overwriting uses it up too
    // and truncating gives none back.
    std::size_t count = size;
    if (files_.diskSpace_) {
      count = std::min(count, *files_.diskSpace_);
      *files_.diskSpace_ -= count;
    }
    if (entry_->bytes.size() < position_ + count) entry_->bytes.resize(position_ + count);
    std::copy_n(data, count, entry_->bytes.begin() + static_cast<long>(position_));
    position_ += count;
    if (count < size) {
      *failure = FailureCode::DiskFull;
      return false;
    }
    return true;
  }

  bool truncate(FailureCode*) override {
    files_.log_.push_back("truncate " + path_);
    entry_->bytes.clear();
    position_ = 0;
    return true;
  }

  bool close(FailureCode* failure) override {
    // A refused closing returns before the name is taken, so the earlier file stays as it was.
    if (!closeLogged("close ", failure)) return false;
    // A new entry takes the name: a second name of the old one keeps it.
    if (replaces_) files_.files_[*replaces_] = entry_;
    return true;
  }

  bool closeUnplaced(FailureCode* failure) override {
    // A replacement is closed here without taking its name, which is left to putInPlace; any other
    // file has nothing to place and closes as usual.
    if (!replaces_) return close(failure);
    return closeLogged("close-unplaced ", failure);
  }

  bool putInPlace(FailureCode*) override {
    if (!replaces_) return true;
    files_.log_.push_back("put-in-place " + path_);
    files_.files_[*replaces_] = entry_;
    return true;
  }

  ReplacementPaths replacementPaths() const override {
    if (!replaces_) return {};
    // The ".new" path is only reported; the bytes are in the entry this file holds, and nothing is
    // added to `files_` under that path.
    return {path_ + ".new", path_};
  }

  // Never fails, even where a closing would be refused. A replacement's entry is dropped without
  // being placed, but bytes written to an existing file stay written.
  void abandon() override {
    files_.log_.push_back("drop " + path_);
    if (open_) --files_.openFiles_;
    open_ = false;
  }

  bool replacesEarlierFile() const override { return replacesEarlier_; }

  bool rewind(FailureCode*) override {
    files_.log_.push_back("rewind " + path_);
    position_ = 0;
    return true;
  }

 private:
  /// Logs the closing (`what` and the path) and closes the file; false
  /// with the failure the disk was told to give for its name.
  bool closeLogged(const char* what, FailureCode* failure) {
    files_.log_.push_back(what + path_);
    // The file counts as closed even when the closing is refused, so the destructor does not count
    // it down a second time.
    open_ = false;
    --files_.openFiles_;
    const auto refusal = files_.closeRefusals_.find(upperCaseLetters(path_));
    if (refusal == files_.closeRefusals_.end()) return true;
    *failure = refusal->second;
    return false;
  }

  MemoryFileSystem& files_;
  std::shared_ptr<MemoryFileSystem::Entry> entry_;
  Text path_;
  std::optional<Text> replaces_;
  bool replacesEarlier_;
  std::size_t position_ = 0;
  bool open_ = true;
};

// The folder stays locked for as long as this object lives; destroying it frees the key for the
// next lockFolder.
class MemoryFolderLock : public FolderLock {
 public:
  MemoryFolderLock(MemoryFileSystem& files, Text key) : files_(files), key_(std::move(key)) {}
  ~MemoryFolderLock() override { files_.lockedFolders_.erase(key_); }

 private:
  MemoryFileSystem& files_;
  Text key_;
};

MemoryFileSystem::MemoryFileSystem(Text currentDirectory)
    : currentDirectory_(std::move(currentDirectory)) {
  // The root is put in by hand, because addDirectory stops on reaching "/" without adding it.
  directories_.insert("/");
  addDirectory(currentDirectory_);
}

Text MemoryFileSystem::absolute(const Text& name) const {
  if (!name.empty() && name.front() == '/') return name;
  return currentDirectory_ == "/" ? "/" + name : currentDirectory_ + "/" + name;
}

void MemoryFileSystem::addDirectory(const Text& name) {
  // Adds the parents as well: "/a/b" puts in "/A/B" and then "/A".
  for (Text key = upperCaseLetters(absolute(name)); key != "/"; key = parentOf(key)) {
    directories_.insert(key);
  }
}

void MemoryFileSystem::addFile(const Text& name, const Text& bytes) {
  const Text path = absolute(name);
  addDirectory(parentOf(path));
  // Always a new entry, so a second name given to an earlier file of this name keeps the old
  // bytes.
  files_[upperCaseLetters(path)] = std::make_shared<Entry>(Entry{path, bytes});
}

void MemoryFileSystem::addSecondName(const Text& name, const Text& existing) {
  const Text path = absolute(name);
  addDirectory(parentOf(path));
  // Both names share one entry, so writing through either changes both, and spelling() gives the
  // existing file's spelling for the new name too. The existing file must be there, or at()
  // throws.
  files_[upperCaseLetters(path)] = files_.at(upperCaseLetters(absolute(existing)));
}

void MemoryFileSystem::appendToFile(const Text& name, const Text& bytes) {
  files_.at(upperCaseLetters(absolute(name)))->bytes += bytes;
}

void MemoryFileSystem::cutFile(const Text& name, std::size_t size) {
  files_.at(upperCaseLetters(absolute(name)))->bytes.resize(size);
}

bool MemoryFileSystem::hasFile(const Text& name) const {
  return files_.count(upperCaseLetters(absolute(name))) != 0;
}

Text MemoryFileSystem::contents(const Text& name) const {
  const auto found = files_.find(upperCaseLetters(absolute(name)));
  // A missing file and an empty one look the same here; hasFile tells them apart.
  return found == files_.end() ? Text() : found->second->bytes;
}

Text MemoryFileSystem::spelling(const Text& name) const {
  const auto found = files_.find(upperCaseLetters(absolute(name)));
  return found == files_.end() ? Text() : found->second->spelling;
}

void MemoryFileSystem::refuseOpening(const Text& name, FailureCode failure) {
  openRefusals_[upperCaseLetters(absolute(name))] = failure;
}

void MemoryFileSystem::limitDiskSpace(std::size_t bytes) { diskSpace_ = bytes; }

void MemoryFileSystem::refuseClosing(const Text& name, FailureCode failure) {
  closeRefusals_[upperCaseLetters(absolute(name))] = failure;
}

void MemoryFileSystem::limitOpenFiles(int count) { openFileLimit_ = count; }

// The order decides which failure is given: one set by the test comes first, then a missing
// folder, a folder in the file's place, and the limit. With a limit of 2 and 2 files open, even a
// missing file gives TooManyFiles, as openExisting looks for it only afterwards.
std::optional<FailureCode> MemoryFileSystem::refusalFor(const Text& key) const {
  if (const auto found = openRefusals_.find(key); found != openRefusals_.end()) {
    return found->second;
  }
  if (directories_.count(parentOf(key)) == 0) return FailureCode::PathNotFound;
  if (directories_.count(key) != 0) return FailureCode::PathFileAccessError;
  if (openFileLimit_ && openFiles_ >= *openFileLimit_) return FailureCode::TooManyFiles;
  return std::nullopt;
}

std::unique_ptr<DiskFile> MemoryFileSystem::openExisting(const Text& path, FailureCode* failure) {
  log_.push_back("open " + path);
  const Text key = upperCaseLetters(path);
  if (auto refusal = refusalFor(key)) {
    *failure = *refusal;
    return nullptr;
  }
  const auto found = files_.find(key);
  if (found == files_.end()) {
    *failure = FailureCode::FileNotFound;
    return nullptr;
  }
  return std::make_unique<MemoryDiskFile>(*this, found->second, path);
}

std::unique_ptr<DiskFile> MemoryFileSystem::openExistingNoFollow(const Text& path,
                                                                 FailureCode* failure) {
  return openExisting(path, failure);
}

std::unique_ptr<DiskFile> MemoryFileSystem::createAfresh(const Text& path, FailureCode* failure) {
  log_.push_back("create-afresh " + path);
  const Text key = upperCaseLetters(path);
  if (auto refusal = refusalFor(key)) {
    *failure = *refusal;
    return nullptr;
  }
  // A new entry: whatever shared the old one keeps the old bytes.
  const auto created = std::make_shared<Entry>(Entry{path, Text()});
  // The name leads to the empty file at once, whereas createReplacement leaves the earlier file in
  // place until the close.
  files_[key] = created;
  return std::make_unique<MemoryDiskFile>(*this, created, path);
}

std::unique_ptr<DiskFile> MemoryFileSystem::createReplacement(const Text& path,
                                                              FailureCode* failure) {
  const Text key = upperCaseLetters(path);
  const auto found = files_.find(key);
  log_.push_back((found == files_.end() ? "create " : "open-output ") + path);
  if (auto refusal = refusalFor(key)) {
    *failure = *refusal;
    return nullptr;
  }
  // A replaced file keeps its old spelling: writing "/A.TXT" over "/a.txt" leaves "/a.txt".
  const Text spelling = found == files_.end() ? path : found->second->spelling;
  return std::make_unique<MemoryDiskFile>(*this, std::make_shared<Entry>(Entry{spelling, Text()}),
                                          path, key, found != files_.end());
}

bool MemoryFileSystem::mayReplace(const Text& path, FailureCode* failure) {
  if (directories_.count(upperCaseLetters(path)) == 0) return true;
  *failure = FailureCode::PathFileAccessError;
  return false;
}

std::vector<Text> MemoryFileSystem::removeLeftovers(const Text& directory) {
  log_.push_back("remove-leftovers " + directory);
  return {};
}

namespace {

/// A note that logs its end.
class MemoryCommitNote : public CommitNote {
 public:
  explicit MemoryCommitNote(std::vector<std::string>& log) : log_(log) {}
  // The log shows how the note ended only when it is destroyed: "drop-note" unless keep() was
  // called before.
  ~MemoryCommitNote() override { log_.push_back(kept_ ? "keep-note" : "drop-note"); }
  void keep() override { kept_ = true; }

 private:
  std::vector<std::string>& log_;
  bool kept_ = false;
};

}  // namespace

std::unique_ptr<CommitNote> MemoryFileSystem::noteCommit(
    const std::vector<ReplacementPaths>& outputs) {
  log_.push_back("note-commit " + std::to_string(outputs.size()));
  return std::make_unique<MemoryCommitNote>(log_);
}

Text MemoryFileSystem::folderIdentity(const Text& directory) { return upperCaseLetters(directory); }

bool MemoryFileSystem::sameFile(const Text& first, const Text& second) {
  const auto one = files_.find(upperCaseLetters(first));
  const auto other = files_.find(upperCaseLetters(second));
  // Compares the entries themselves, not their bytes: two names of one file match, two files with
  // equal contents do not, and a missing file matches nothing, not even itself.
  return one != files_.end() && other != files_.end() && one->second == other->second;
}

std::unique_ptr<FolderLock> MemoryFileSystem::lockFolder(const Text& directory,
                                                         FailureCode* failure) {
  log_.push_back("lock " + directory);
  const Text key = upperCaseLetters(directory);
  // The insertion fails when the key is already there, so a second lock on a folder is refused in
  // whatever letter case it is asked for.
  if (!lockedFolders_.insert(key).second) {
    *failure = FailureCode::PermissionDenied;
    return nullptr;
  }
  return std::make_unique<MemoryFolderLock>(*this, key);
}

bool MemoryFileSystem::remove(const Text& path) {
  log_.push_back("remove " + path);
  // Only this name goes; second names and open files still hold the entry. False means there was
  // no such file.
  return files_.erase(upperCaseLetters(path)) != 0;
}

}  // namespace bbs
