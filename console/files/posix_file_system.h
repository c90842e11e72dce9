// The real disk through POSIX calls.  Names come resolved by the file-name
// rules (upper-cased, 8.3, absolute); on a file system that tells letter
// cases apart, every component of such a path is looked up without regard to
// case: the component spelt exactly as given wins (for a name the program was
// given that is its upper-case spelling), otherwise the first case-insensitive
// match in byte order of the directory's entries.  A file that is created
// bears the spelling of the path, so the upper-case name.
//
// Operating-system refusals map to failure codes:
//   a missing file (input)                     -> "File not found"
//   a missing directory on the path, or a part
//   of the path that is not a directory        -> "Path not found"
//   the name of a directory, no permission
//   (EACCES), a read-only file system, a link
//   where a file is to be written              -> "Path/File access error"
//   EPERM, or a lock held by another process   -> "Permission denied"
//   no space while writing, a file too large   -> "Disk full"
//   no space for a new directory entry, too
//   many open files (EMFILE, ENFILE)           -> "Too many files"
//   a path too long for the system             -> "Bad file name"
//   any other refusal: "File not found" when opening for input,
//   "Path/File access error" otherwise.
#pragma once

#include <map>
#include <memory>

#include "console/files/file_system.h"

namespace bbs {

class PosixFileSystem : public FileSystem {
 public:
  /// With UTF-8 names (a UTF-8 locale), names holding code page 437
  /// characters from 128 up are found and created in their UTF-8 spelling
  /// too (locateOnDisk).
  explicit PosixFileSystem(bool utf8Names = false) : utf8Names_(utf8Names) {}

  /// The process's working directory; when it can no longer be named,
  /// the path it was last named by (where nothing can be made once the
  /// folder is gone), or "/dev/null" when it never was, under which no
  /// file can be found or made.
  Text currentDirectory() override;

  /// getcwd() fails, or the path it gives is not the folder "." is (moved
  /// meanwhile, or a folder on the way may not be searched).
  int currentDirectoryProblem() override;

  /// Opens the regular file for reading; refuses a directory, a device
  /// (before opening it: "Path/File access error") and a file that
  /// another process holds under a write lock.
  std::unique_ptr<DiskFile> openExisting(const Text& path, FailureCode* failure) override;

  /// openExisting with O_NOFOLLOW.
  std::unique_ptr<DiskFile> openExistingNoFollow(const Text& path, FailureCode* failure) override;

  /// Unlinks a regular file of that name (any case of letters) and creates
  /// the upper-case name with O_EXCL and O_NOFOLLOW (mode 0666 less the
  /// umask); a file there that may not be written, or that another process
  /// holds under any lock, is refused and kept.
  std::unique_ptr<DiskFile> createAfresh(const Text& path, FailureCode* failure) override;

  /// A new file ".~NAME.PID.XXXXXX.new" in the path's folder, created with
  /// O_EXCL and O_NOFOLLOW and given the owner, group and permissions of
  /// the file it will replace (as far as the system lets this user); its close() fsyncs it, renames
  /// it over the path and fsyncs the folder.
  std::unique_ptr<DiskFile> createReplacement(const Text& path, FailureCode* failure) override;

  /// lstat() first, then a probe opened O_WRONLY|O_NONBLOCK|O_NOFOLLOW;
  /// any path in /dev itself is refused ("Path/File access error").
  bool mayReplace(const Text& path, FailureCode* failure) override;

  /// stat() of the path as found on disk.
  bool isDevice(const Text& path) override;

  /// stat() of the path itself.
  bool isFolder(const Text& path) override;
  std::uint64_t regularFileSize(const Text& path) override;

  /// Made with O_TMPFILE where the file system can, else by mkstemp and
  /// unlinked at once; reached again through /dev/fd.
  std::unique_ptr<DiskFile> createNameless(const Text& folder, Text* path) override;

  /// Unlinks the regular files of the replacement naming whose process
  /// has ended, commit notes included, after reading those notes.
  std::vector<Text> removeLeftovers(const Text& directory) override;

  /// One note ".~~commit.PID.XXXXXX.new" in each folder of the targets,
  /// a line "INODE<tab>WRITTEN<tab>TARGET" for each output (the inode
  /// number of the file written, which its target bears once it is in
  /// place), fsynced with its folder.
  std::unique_ptr<CommitNote> noteCommit(const std::vector<ReplacementPaths>& outputs) override;

  /// Device and inode of the folder, links followed.
  Text folderIdentity(const Text& directory) override;

  /// Compares device and inode, links followed.
  bool sameFile(const Text& first, const Text& second) override;

  /// flock() on the directory itself, so that no file is made for the
  /// lock; the lock is dropped when the process ends, however it ends.
  /// The directory's descriptor stays open while the lock is held (even
  /// where the file system has no flock()), and every later create,
  /// rename, removal and flush of a file in it, and every reading back of
  /// a work file there, goes through that descriptor (openat, renameat,
  /// unlinkat, fstatat, fsync): a folder moved or replaced by a link
  /// meanwhile cannot take a write elsewhere.
  std::unique_ptr<FolderLock> lockFolder(const Text& directory, FailureCode* failure) override;

  /// Unlinks the file that the path names; directories are never removed.
  bool remove(const Text& path) override;

 private:
  bool utf8Names_;
  Text lastNamedDirectory_;  // what getcwd() last gave; empty before
  // The folders locked and still held, by the path they were locked by:
  // their descriptors.  Shared with the locks, which take their entry out.
  std::shared_ptr<std::map<Text, int>> heldFolders_ = std::make_shared<std::map<Text, int>>();
};

/// Where the resolved path is on disk, component by component.
struct DiskLocation {
  bool ok = false;  // false: `failure` says why the path is unusable
  FailureCode failure = FailureCode::PathNotFound;
  bool exists = false;  // the last component was found
  Text diskPath;        // the path as spelt on disk (the last component as
                        // given when it does not exist)
};

/// Finds every component of the absolute path without regard to case; a
/// missing or non-directory component before the last gives "Path not found".
/// With UTF-8 names, a component holding code page 437 characters from 128
/// up is looked for in their UTF-8 spelling first, then as its bytes, and
/// a missing last component is given the UTF-8 spelling.
DiskLocation locateOnDisk(const Text& path, bool utf8Names = false);

/// The failure for an errno from opening a file for input or for output.
FailureCode failureForOpenError(int error, bool forOutput);

/// The failure for an errno from reading, writing, cutting or closing.
FailureCode failureForTransferError(int error);

}  // namespace bbs
