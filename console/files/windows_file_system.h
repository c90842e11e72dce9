// The real disk through the Win32 file functions.  Windows finds names
// without regard to case by itself, long names and their 8.3 aliases alike,
// so names resolved by the file-name rules are used as they come.
//
// Paths.  The current directory is given to the file-name rules as
// "/C:/Folder/Sub" (its own spelling, in UTF-8); a resolved path whose first
// component is a drive goes to that drive, one that starts with "UNC:" to a
// share of another machine, any other to the root of the current
// directory's drive.  A path too long for the plain form goes to Windows
// with the prefix "\\?\", which takes any length.  The part of a path that is the current
// directory's is read back as UTF-8, the components the program added as
// code page 437, the character set its names are typed in; with UTF-8 names
// (a run from the command line, whose paths come as typed, in UTF-8) every
// component is read as UTF-8.
//
// Sharing: a listing is opened for reading with others allowed to read,
// write and delete it, so that a program holding it open does not stop the
// conversion; a file of the program's own that it reads back, with others
// allowed to read it only; and a file is written with nobody else allowed
// in, so that it is never read half-way, by this program or another.  Nothing is
// written through a link: a link where a file is to be written is refused.
// One run per folder: the folder is held through a named mutex of the
// system, which Windows lets go when the process ends.
//
// Refusals map to failure codes like the POSIX disk's:
//   a missing file (input)                      -> "File not found"
//   a missing directory on the path             -> "Path not found"
//   a directory, no access, a read-only disk    -> "Path/File access error"
//   a file another process has open against us  -> "Permission denied"
//   no space while writing                      -> "Disk full"
//   too many open files                         -> "Too many files"
//   a name the file system cannot take          -> "Bad file name"
//   any other refusal: "File not found" when opening for input,
//   "Path/File access error" otherwise.
#pragma once

#include <string>

#include "console/files/file_system.h"

namespace bbs {

class WindowsFileSystem : public FileSystem {
 public:
  /// With UTF-8 names, every component of a path is UTF-8 (see above).
  explicit WindowsFileSystem(bool utf8Names = false) : utf8Names_(utf8Names) {}

  /// The process's current directory as "/C:/..."; "/" when it cannot be
  /// named.
  Text currentDirectory() override;
  std::unique_ptr<DiskFile> openExisting(const Text& path, FailureCode* failure) override;
  /// openExisting, the name itself opened and a link refused.
  std::unique_ptr<DiskFile> openExistingNoFollow(const Text& path, FailureCode* failure) override;
  /// Deletes a file of that name (never a folder, a link or a read-only
  /// file) and creates the name anew with CREATE_NEW.
  std::unique_ptr<DiskFile> createAfresh(const Text& path, FailureCode* failure) override;
  /// A new file ".~NAME.PID.XXXXXX.new" beside the path, made with
  /// CREATE_NEW; its close() flushes it (FlushFileBuffers) and moves it
  /// over the path (MoveFileExW, replacing, written through).  A folder, a
  /// link, a read-only file or anything but a disk file at the path is
  /// refused.
  std::unique_ptr<DiskFile> createReplacement(const Text& path, FailureCode* failure) override;
  /// The file "BBS-STDIN-PID.TMP" in the folder (a stale one of that name
  /// deleted first; a folder or a link there refused, EACCES), made with
  /// FILE_FLAG_DELETE_ON_CLOSE: it has its name while it is open, others
  /// let in to read and delete it, and goes with its last handle however
  /// the process ends.  errno ENOSPC for a full disk, ENOENT for a folder
  /// that is not there, EACCES for any other refusal.
  std::unique_ptr<DiskFile> createNameless(const Text& folder, Text* path) override;
  /// The checks of createReplacement, nothing made.
  bool mayReplace(const Text& path, FailureCode* failure) override;
  /// Deletes the replacements of processes that no longer run; finds no
  /// unfinished commit, since Windows writes no note (noteCommit).
  std::vector<Text> removeLeftovers(const Text& directory) override;
  /// A note that holds nothing: on Windows a run killed between putting
  /// two outputs in place is not found out by the next.
  std::unique_ptr<CommitNote> noteCommit(const std::vector<ReplacementPaths>& outputs) override;
  /// The folder's volume and file index.
  Text folderIdentity(const Text& directory) override;
  /// Compares the volumes and file indexes, links followed.
  bool sameFile(const Text& first, const Text& second) override;
  std::unique_ptr<FolderLock> lockFolder(const Text& directory, FailureCode* failure) override;
  /// Deletes the file; never a directory.
  bool remove(const Text& path) override;
  /// The path's attributes and size, links followed.
  bool isFolder(const Text& path) override;
  std::uint64_t regularFileSize(const Text& path) override;

 private:
  Text current_;  // the current directory as last given out
  bool utf8Names_;
};

/// The Windows path of a resolved path, by the rules above, given the
/// current directory as currentDirectory() gave it out ("/C:/...", UTF-8);
/// utf8Names: every component is UTF-8, none code page 437.  A share
/// ("/UNC:/server/share/X") is \\server\share\X.  A path of 224 characters or
/// more comes in the form Windows takes whatever its length (\\?\C:\...,
/// \\?\UNC\server\share\...), its "." and ".." taken out.
std::u16string windowsPath(const Text& path, const Text& currentDirectory, bool utf8Names = false);

/// The current directory's form for the file-name rules from its Windows
/// spelling ("C:\Folder" gives "/C:/Folder").
Text directoryForNames(const std::u16string& windowsDirectory);

/// The failure for a Win32 error code from opening a file.
FailureCode failureForWindowsOpenError(unsigned long error, bool forOutput);

/// The failure for a Win32 error code from reading, writing or cutting.
FailureCode failureForWindowsTransferError(unsigned long error);

}  // namespace bbs
