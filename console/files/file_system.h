// Room console/files, on base alone: the disk interface, the POSIX disk, DOS
// file names and text channels.
//
// The disk, behind a small interface: the real one (PosixFileSystem, names
// found without regard to case) and an in-memory fake for tests
// (MemoryFileSystem, tests/support/memory_file_system.h) that records what
// was opened, written and removed and can be told to refuse.
//
// Paths given here are already resolved by the file-name rules
// (console/files/file_names.h): absolute and "/"-separated.  Nothing here raises a
// failure; refusals come back as FailureCodes so that the channel table
// decides when, and with which call site, to raise them.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "console/base/failure.h"
#include "console/base/text.h"

namespace bbs {

/// Where a file made by createReplacement is written, and the path it
/// takes when it is put in place; both empty for any other file.
struct ReplacementPaths {
  Text written;
  Text target;
};

/// An open file of the disk: blocks read and written at its current place.
class DiskFile {
 public:
  virtual ~DiskFile() = default;

  /// Reads up to size bytes; returns how many (0 at the end of the file), or
  /// -1 with the failure.
  virtual long read(char* buffer, std::size_t size, FailureCode* failure) = 0;

  /// Writes all size bytes; false with the failure when the disk took fewer
  /// (the bytes that fitted may be in the file).
  virtual bool write(const char* data, std::size_t size, FailureCode* failure) = 0;

  /// Writes out to the file what the disk has gathered of the writes so
  /// far (a file may be written in larger blocks than it is given); false
  /// with the failure that writing them as they were given would have met,
  /// the file then holding what that would have left.  Nothing to do for a
  /// file written as it is given.
  virtual bool flush(FailureCode* failure) {
    (void)failure;
    return true;
  }

  /// Cuts the file to zero length and goes back to its start; false with the
  /// failure when it cannot.
  virtual bool truncate(FailureCode* failure) = 0;

  /// Closes the file; false with the failure when what was written may be
  /// lost.  The file is closed either way and is not used again.  A file
  /// made by createReplacement is put in place here, whole, over the
  /// earlier file of its name; when that fails the earlier file stays.
  virtual bool close(FailureCode* failure) = 0;

  /// Closes the file without putting it in place: a file made by
  /// createReplacement is removed and the earlier file of its name stays as
  /// it was; any other file is closed as close() closes it.  Never fails.
  virtual void abandon() {
    FailureCode ignored;
    close(&ignored);
  }

  /// True for a file made by createReplacement where an earlier file of
  /// its name stood: a cut one must not take that file's place.
  virtual bool replacesEarlierFile() const { return false; }

  /// For a file made by createReplacement: flushes it to the disk and
  /// closes it without putting it in place, which putInPlace does later
  /// (together with the run's other outputs); false with the failure, the
  /// file then removed.  Any other file is closed as close() closes it.
  virtual bool closeUnplaced(FailureCode* failure) { return close(failure); }

  /// Puts a file that closeUnplaced closed in place over the earlier file
  /// of its name, in one step; false with the failure, the earlier file
  /// then staying.  Nothing to do for any other file.
  virtual bool putInPlace(FailureCode* failure) {
    (void)failure;
    return true;
  }

  /// Flushes the entries of the folder of a file put in place, so that
  /// its new name lasts through a power loss (and those of every other
  /// file put in place there before); nothing for any other file.
  virtual void flushFolder() {}

  /// Where a file made by createReplacement is written and the path it
  /// will take; empty for any other file.
  virtual ReplacementPaths replacementPaths() const { return {}; }

  /// Makes sure that rewind() will work: a file that cannot go back to its
  /// start (a pipe, a terminal) is from now on copied, as it is read, to a
  /// work file of the system's that rewind() then reads.  False with the
  /// failure when no such copy can be made.
  virtual bool keepForRereading(FailureCode* failure) {
    (void)failure;
    return true;
  }

  /// Goes back to the start of the file, for reading it again; false with
  /// the failure when it cannot.
  virtual bool rewind(FailureCode* failure) = 0;
};

/// A directory held for one process; dropping it lets the directory go.
class FolderLock {
 public:
  virtual ~FolderLock() = default;
};

/// The note that a run is putting several outputs in place; dropping it
/// removes it, unless keep() was called.
class CommitNote {
 public:
  virtual ~CommitNote() = default;
  /// Leaves the note on disk when it is dropped: the outputs are not all
  /// in place, and the next run must learn so.
  virtual void keep() {}
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// The absolute "/"-separated path that names are resolved against.
  virtual Text currentDirectory() = 0;

  /// 0 when that folder can be named and reached; otherwise the errno that
  /// says why not (it was removed, moved away, or may not be searched), so
  /// that a run fails before it makes any file rather than write into
  /// another folder.
  virtual int currentDirectoryProblem() { return 0; }

  /// Opens an existing file for reading, or returns null with the failure
  /// ("File not found", "Path not found", "Path/File access error", ...).
  virtual std::unique_ptr<DiskFile> openExisting(const Text& path, FailureCode* failure) = 0;

  /// openExisting, but never through a link: a link there is refused
  /// ("Path/File access error").  For reading back a file the program
  /// made itself, which no one may swap for a link to another file.
  virtual std::unique_ptr<DiskFile> openExistingNoFollow(const Text& path,
                                                         FailureCode* failure) = 0;

  /// Creates the file anew for writing, a file of its own that no other
  /// name shares: a regular file of that name is removed first; a link or
  /// anything else there is refused ("Path/File access error"), as is a
  /// file that appears between the removal and the creation.  Null with the
  /// failure.
  virtual std::unique_ptr<DiskFile> createAfresh(const Text& path, FailureCode* failure) = 0;

  /// Makes a new, empty file for writing beside the path, under a name
  /// that no operator's file can bear; its close() puts it in place of
  /// the path in one step (flushed to the disk first, the folder after),
  /// and until then the earlier file of that name is untouched.  The path
  /// may name nothing yet or a regular file, which is replaced, never
  /// written through (a second name of it keeps its bytes); a link, a
  /// folder, a named pipe, a socket or a device there is refused
  /// ("Path/File access error") without waiting on it, as is a file that
  /// may not be written; a file another process holds locked gives
  /// "Permission denied".  Null with the failure.
  virtual std::unique_ptr<DiskFile> createReplacement(const Text& path, FailureCode* failure) = 0;

  /// True when createReplacement or createAfresh could make the path's
  /// file: it names nothing, or a regular file that may be replaced; false
  /// with the failure createReplacement would give for what is there.  A
  /// path that cannot be located passes (opening it reports that).
  virtual bool mayReplace(const Text& path, FailureCode* failure) = 0;

  /// True when the path names a character or block device (links
  /// followed), which is no text file to read: asked without opening it.
  virtual bool isDevice(const Text& path) {
    (void)path;
    return false;
  }

  /// True when the path, spelt exactly so (no other case of letters),
  /// names a folder, links followed.
  virtual bool isFolder(const Text& path) {
    (void)path;
    return false;
  }
  /// The size of the regular file that the path, spelt exactly so, names
  /// (links followed); 0 for anything else, or nothing.
  virtual std::uint64_t regularFileSize(const Text& path) {
    (void)path;
    return 0;
  }
  /// A new file of the run's own in the folder, open for reading and
  /// writing, that no end of the process, a kill included, leaves behind:
  /// one that no name leads to, or where the system keeps a name for every
  /// file, one whose name goes with its last handle; `path` gets the path
  /// that opens it again while it is open.  Null with errno saying why
  /// (ENOTSUP on a disk that makes none).
  virtual std::unique_ptr<DiskFile> createNameless(const Text& folder, Text* path) {
    (void)folder;
    (void)path;
    errno = ENOTSUP;
    return nullptr;
  }
  /// Removes from the folder what a run that was killed left of its
  /// replacements and notes (only regular files of that naming, only of
  /// runs that have ended); a folder that cannot be listed is left alone.
  /// Returns, for each note of a run killed while it put its outputs in
  /// place (noteCommit) that had put some but not all of them there, one
  /// sentence saying which are that run's and which are from the run
  /// before it.
  virtual std::vector<Text> removeLeftovers(const Text& directory) = 0;

  /// Before outputs closed by closeUnplaced are put in place one after
  /// another: notes in the folder of each target, flushed to the disk,
  /// which files go where, so that a run killed between two renames is
  /// found out by the next run there (removeLeftovers).  Where no note can
  /// be written the note returned holds nothing.
  virtual std::unique_ptr<CommitNote> noteCommit(const std::vector<ReplacementPaths>& outputs) = 0;

  /// The same text for two paths of one folder (through links, other names
  /// or other cases of letters), different for different folders; the
  /// order in which a run takes its folders' locks.  The path itself when
  /// the folder cannot be found.
  virtual Text folderIdentity(const Text& directory) = 0;

  /// True when both paths name files that exist and are one file on disk
  /// (through links, other names or other cases of letters).
  virtual bool sameFile(const Text& first, const Text& second) = 0;

  /// Takes the directory for this process alone until the lock is dropped;
  /// null with "Permission denied" when another process holds it.  Where the
  /// directory cannot be locked at all (a file system without such locks),
  /// the lock returned holds nothing.
  virtual std::unique_ptr<FolderLock> lockFolder(const Text& directory, FailureCode* failure) = 0;

  /// Deletes the file (never a directory); false when there was none or it
  /// could not go.
  virtual bool remove(const Text& path) = 0;
};

}  // namespace bbs
