// An in-memory file system for tests: files and directories held as bytes by
// their upper-cased path (so lookups ignore case, as on the real disk), a log
// of every operation in the order it happened, and refusals on demand: a
// failure for opening one path, a disk that fills after a number of bytes, a
// failure when a file is closed, a limit on open files.
//
// Log lines: "open NAME" (input), "create NAME" / "open-output NAME" (a
// replacement under a new name / of an existing file), "create-afresh NAME",
// "read NAME N" (N bytes delivered), "truncate NAME", "write NAME N",
// "close NAME", "drop NAME", "rewind NAME", "remove NAME", "lock NAME",
// "remove-leftovers NAME", "close-unplaced NAME", "put-in-place NAME",
// "note-commit N", "drop-note", "keep-note", where NAME is the path as given.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/files/file_system.h"

namespace bbs {

class MemoryFileSystem : public FileSystem {
 public:
  /// An empty disk whose current directory (and every directory above it)
  /// exists.
  explicit MemoryFileSystem(Text currentDirectory = "/WORK");

  /// Puts a file with these bytes there, with every directory above it; a
  /// name without a leading "/" is taken from the current directory.
  void addFile(const Text& name, const Text& bytes);

  /// Makes the directory, with every directory above it.
  void addDirectory(const Text& name);

  /// Adds the bytes at the end of the existing file, seen by every channel
  /// open on it, as another program's writes would be.
  void appendToFile(const Text& name, const Text& bytes);

  /// Cuts the existing file to its first `size` bytes, seen by every
  /// channel open on it, as another program's truncation would be.
  void cutFile(const Text& name, std::size_t size);

  /// Gives the existing file a second name: both name the same bytes, as a
  /// link does on a real disk.
  void addSecondName(const Text& name, const Text& existing);

  /// True when the file exists (any case of letters).
  bool hasFile(const Text& name) const;

  /// The bytes of the file; empty when it does not exist.
  Text contents(const Text& name) const;

  /// The spelling the file was created or added with; empty when absent.
  Text spelling(const Text& name) const;

  /// Every later opening of this path, for reading or for writing, fails so.
  void refuseOpening(const Text& name, FailureCode failure);

  /// Writes may place this many more bytes in all; the write that goes
  /// beyond places what fits and fails with "Disk full".
  void limitDiskSpace(std::size_t bytes);

  /// Every later close of this file fails so (the file is closed anyway).
  void refuseClosing(const Text& name, FailureCode failure);

  /// At most this many files may be open at once ("Too many files").
  void limitOpenFiles(int count);

  /// How many files are open now.
  int openFiles() const { return openFiles_; }

  /// Every operation so far, oldest first.
  const std::vector<std::string>& log() const { return log_; }

  Text currentDirectory() override { return currentDirectory_; }
  std::unique_ptr<DiskFile> openExisting(const Text& path, FailureCode* failure) override;
  /// The same as openExisting: this disk has no symbolic links.
  std::unique_ptr<DiskFile> openExistingNoFollow(const Text& path, FailureCode* failure) override;
  std::unique_ptr<DiskFile> createAfresh(const Text& path, FailureCode* failure) override;
  /// Opens a new entry that takes the name at its close (logged "create"
  /// for a new name, "open-output" over an existing file); until then the
  /// earlier bytes stay, and a drop ("drop NAME") keeps them.
  std::unique_ptr<DiskFile> createReplacement(const Text& path, FailureCode* failure) override;
  /// False ("Path/File access error") for a directory's name.
  bool mayReplace(const Text& path, FailureCode* failure) override;
  /// Logs "remove-leftovers NAME"; this disk has no leftovers.
  std::vector<Text> removeLeftovers(const Text& directory) override;
  /// Logs "note-commit N" (N outputs) and, when the note is dropped,
  /// "drop-note" (or "keep-note").
  std::unique_ptr<CommitNote> noteCommit(const std::vector<ReplacementPaths>& outputs) override;
  /// The upper-cased path.
  Text folderIdentity(const Text& directory) override;
  bool sameFile(const Text& first, const Text& second) override;
  std::unique_ptr<FolderLock> lockFolder(const Text& directory, FailureCode* failure) override;
  bool remove(const Text& path) override;

 private:
  friend class MemoryDiskFile;
  friend class MemoryFolderLock;
  struct Entry {
    Text spelling;
    Text bytes;
  };

  Text absolute(const Text& name) const;
  std::optional<FailureCode> refusalFor(const Text& key) const;

  Text currentDirectory_;
  std::map<Text, std::shared_ptr<Entry>> files_;  // by upper-cased path
  std::set<Text> directories_;                    // upper-cased paths
  std::set<Text> lockedFolders_;                  // upper-cased paths
  std::map<Text, FailureCode> openRefusals_;
  std::map<Text, FailureCode> closeRefusals_;
  std::optional<std::size_t> diskSpace_;
  std::optional<int> openFileLimit_;
  int openFiles_ = 0;
  std::vector<std::string> log_;
};

}  // namespace bbs
