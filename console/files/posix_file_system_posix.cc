#include "console/files/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/base/cp437.h"
#include "console/base/stop_signals.h"
#include "console/files/file_names.h"
#include "console/files/gathered_writes.h"
#include "console/files/read_ahead.h"

namespace bbs {
namespace {

bool sameIgnoringCase(const char* entry, const Text& component) {
  std::size_t i = 0;
  for (; entry[i] != '\0'; ++i) {
    if (i == component.size()) return false;
    if (upperCaseLetter(entry[i]) != upperCaseLetter(component[i])) return false;
  }
  return i == component.size();
}

/// Hands the name of every entry of the folder open on the descriptor,
/// from the start of its listing, to `visit`; the descriptor is the
/// listing's from then on and closed on every path.  False with errno
/// saying why when the folder cannot be listed (a descriptor of -1 is one
/// that could not be had, errno saying why already).
bool listFolder(int listed, const std::function<void(const char* name)>& visit) {
  DIR* listing = listed == -1 ? nullptr : ::fdopendir(listed);
  if (listing == nullptr) {
    const int cause = errno;
    if (listed != -1) ::close(listed);
    errno = cause;
    return false;
  }
  // A copy of a held folder's descriptor shares its place in the listing.
  ::rewinddir(listing);
  while (const dirent* entry = ::readdir(listing)) visit(entry->d_name);
  ::closedir(listing);
  return true;
}

/// The entry of the folder open on the descriptor (taken over, as
/// listFolder takes it) that matches the component without regard to
/// case, the first in byte order when there are several; nothing when none
/// matches, or when the folder cannot be listed, with *error set to why
/// (0 when none matches or the folder may be searched but not listed).
std::optional<Text> matchIgnoringCase(int listed, const Text& component, int* error) {
  *error = 0;
  std::optional<Text> best;
  const bool read = listFolder(listed, [&](const char* name) {
    if (!sameIgnoringCase(name, component)) return;
    if (!best || Text(name) < *best) best = Text(name);
  });
  if (!read && errno != EACCES) *error = errno;
  return best;
}

/// The entry of the directory at the path that matches the component, as
/// matchIgnoringCase finds one.
std::optional<Text> findIgnoringCase(const Text& directory, const Text& component, int* error) {
  return matchIgnoringCase(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), component,
                           error);
}

/// Asks whether another process holds a lock that conflicts with reading
/// (a write lock) or with writing (any lock) on the open file.
bool lockedByAnother(int fd, bool forWriting) {
  struct flock probe {};
  probe.l_type = forWriting ? F_WRLCK : F_RDLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;
  if (::fcntl(fd, F_GETLK, &probe) == -1) return false;
  return probe.l_type != F_UNLCK;
}

/// Writes all size bytes to the descriptor; false with the failure when the
/// disk took fewer.
bool writeAll(int fd, const char* data, std::size_t size, FailureCode* failure) {
  while (size > 0) {
    const ssize_t count = ::write(fd, data, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      // A write that takes nothing without an error means the same as
      // ENOSPC: the disk cannot take the bytes.
      *failure = count == 0 ? FailureCode::DiskFull : failureForTransferError(errno);
      return false;
    }
    data += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

/// Closes the descriptor; false with the failure when what was written may
/// be lost.  The descriptor is gone either way.
bool closeDescriptor(int fd, FailureCode* failure) {
  // The descriptor is gone after close() whatever it returns, EINTR too.
  if (::close(fd) == -1 && errno != EINTR) {
    *failure = failureForTransferError(errno);
    return false;
  }
  return true;
}

/// Flushes the file's bytes to the disk; false with the failure when the
/// disk did not take them.
bool syncDescriptor(int fd, FailureCode* failure) {
  while (::fsync(fd) == -1) {
    if (errno == EINTR) continue;
    // A file system without fsync (EINVAL) has nothing more to flush.
    if (errno == EINVAL || errno == EROFS) return true;
    *failure = failureForTransferError(errno);
    return false;
  }
  return true;
}

/// Flushes the folder's entries to the disk, so that a rename in it lasts;
/// a folder that cannot be opened or flushed is left as it is (the rename
/// is done, only its lasting through a power loss is less sure).
void syncFolder(const Text& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd == -1) return;
  while (::fsync(fd) == -1 && errno == EINTR) {
  }
  ::close(fd);
}

/// Flushes the entries of the folder open on the descriptor.
void syncFolderDescriptor(int folder) {
  while (::fsync(folder) == -1 && errno == EINTR) {
  }
}

/// A name in a folder: the folder's descriptor (held since the folder was
/// locked) and the name in it, or AT_FDCWD and an absolute path, for the
/// *at calls, which take either.
struct Place {
  int folder = AT_FDCWD;
  Text name;
};

/// Flushes the place's folder: by its descriptor, or by its path.
void syncFolderOf(const Place& place) {
  if (place.folder == AT_FDCWD) {
    syncFolder(folderOfPath(place.name));
  } else {
    syncFolderDescriptor(place.folder);
  }
}

class PosixDiskFile : public DiskFile {
 public:
  /// With `gathered`, what is written is gathered into large writes: for a
  /// file that no one reads before it is closed.
  PosixDiskFile(int fd, bool isRegular, bool gathered = false)
      : fd_(fd), isRegular_(isRegular), gathered_(gathered) {}
  ~PosixDiskFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (copy_ >= 0) ::close(copy_);
  }

 protected:
  /// The open descriptor; -1 once closed.
  int descriptor() const { return fd_; }

  /// Writes out what is gathered; false with the failure as write() says.
  bool flushGathered(FailureCode* failure) {
    return gather_.flush(
        failure,
        [&](const char* data, std::size_t size, FailureCode* refused) {
          return writeAll(fd_, data, size, refused);
        },
        [&](std::uint64_t offset, FailureCode* refused) { return cutBack(offset, refused); });
  }

  /// Forgets what is gathered, for a file that is dropped.
  void dropGathered() { gather_.drop(); }

 public:
  long read(char* buffer, std::size_t size, FailureCode* failure) override {
    // A regular file is read ahead in large blocks; a pipe, a terminal or
    // a device is read as asked, so that nothing is taken from it before
    // it is wanted.
    if (isRegular_ && copy_ < 0) {
      return ahead_.read(buffer, size, [&](char* block, std::size_t blockSize) {
        return readDescriptor(block, blockSize, failure);
      });
    }
    return readDescriptor(buffer, size, failure);
  }

  bool write(const char* data, std::size_t size, FailureCode* failure) override {
    if (!gathered_) return writeAll(fd_, data, size, failure);
    return gather_.write(
        data, size, failure,
        [&](const char* piece, std::size_t pieceSize, FailureCode* refused) {
          return writeAll(fd_, piece, pieceSize, refused);
        },
        [&](std::uint64_t offset, FailureCode* refused) { return cutBack(offset, refused); });
  }

  bool flush(FailureCode* failure) override { return fd_ < 0 || flushGathered(failure); }

  bool truncate(FailureCode* failure) override {
    // Devices such as /dev/null cannot be cut; writing to them is enough.
    // An empty file (one just created, nearly always) needs no cut either,
    // and must not get one: ext4 takes a cut to zero length as a file being
    // replaced and makes its close wait until the blocks written since are
    // allocated and on their way to the disk, a tenth of a second for a
    // listing of 50 MB.
    // Bytes gathered and not yet written would be cut with the file.
    gather_.forget();
    struct stat status;
    const bool empty = ::fstat(fd_, &status) == 0 && status.st_size == 0;
    if (isRegular_ && !empty && ::ftruncate(fd_, 0) == -1) {
      *failure = failureForTransferError(errno);
      return false;
    }
    ::lseek(fd_, 0, SEEK_SET);
    return true;
  }

  bool close(FailureCode* failure) override {
    const bool flushed = fd_ < 0 || flushGathered(failure);
    const int fd = fd_;
    fd_ = -1;
    if (copy_ >= 0) ::close(copy_);
    copy_ = -1;
    return closeDescriptor(fd, failure) && flushed;
  }

  bool keepForRereading(FailureCode* failure) override {
    if (copy_ >= 0 || (isRegular_ && ::lseek(fd_, 0, SEEK_CUR) != -1)) return true;
    // Copied to a file of the system's temporary folder that has no name,
    // so that nothing is left of it however the run ends.
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                          "/listing-copy-XXXXXX";
    const int copy = ::mkstemp(pattern.data());
    if (copy == -1) {
      *failure = failureForOpenError(errno, true);
      return false;
    }
    ::unlink(pattern.c_str());
    ::fcntl(copy, F_SETFD, FD_CLOEXEC);
    copy_ = copy;
    return true;
  }

  bool rewind(FailureCode* failure) override {
    ahead_.forget();
    if (copy_ >= 0) {
      // From now on the copy is the file: what was read so far, no more.
      ::close(fd_);
      fd_ = copy_;
      copy_ = -1;
      isRegular_ = true;
    }
    if (::lseek(fd_, 0, SEEK_SET) == -1) {
      *failure = FailureCode::PathFileAccessError;
      return false;
    }
    return true;
  }

 private:
  /// Reads up to size bytes from the descriptor, as read() promises.
  long readDescriptor(char* buffer, std::size_t size, FailureCode* failure) {
    for (;;) {
      const ssize_t count = ::read(fd_, buffer, size);
      if (count >= 0) {
        if (copy_ >= 0 && !writeAll(copy_, buffer, static_cast<std::size_t>(count), failure)) {
          return -1;
        }
        return static_cast<long>(count);
      }
      if (errno == EINTR) {
        // Only a file that makes us wait (a pipe, a terminal) is
        // interrupted: a stop signal ends that wait.
        stopIfSignalled();
        continue;
      }
      *failure = failureForTransferError(errno);
      return -1;
    }
  }

  /// Cuts the file to the offset and goes there; false with the failure.
  bool cutBack(std::uint64_t offset, FailureCode* failure) {
    if (::ftruncate(fd_, static_cast<off_t>(offset)) == -1 ||
        ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == -1) {
      *failure = failureForTransferError(errno);
      return false;
    }
    return true;
  }

  int fd_;
  bool isRegular_;
  bool gathered_;          // writes go through gather_
  int copy_ = -1;          // the copy of what was read, for rereading; -1: none
  ReadAhead ahead_;        // a regular file's bytes read ahead
  GatheredWrites gather_;  // the writes of a file written in large blocks
};

/// A new file beside the file it will replace, under a name of its own
/// (replacementName); its close puts it in place.  Dropped without a close,
/// it is removed.  Both names are places in one folder, which the file
/// holds open on a descriptor of its own when the run holds the folder.
class PosixReplacementFile : public PosixDiskFile {
 public:
  PosixReplacementFile(int fd, Place written, Place target, Text writtenPath, Text targetPath,
                       bool replacesEarlier)
      : PosixDiskFile(fd, true, true),
        written_(std::move(written)),
        target_(std::move(target)),
        writtenPath_(std::move(writtenPath)),
        targetPath_(std::move(targetPath)),
        replacesEarlier_(replacesEarlier) {
    if (written_.folder != AT_FDCWD) {
      written_.folder = target_.folder = ::fcntl(written_.folder, F_DUPFD_CLOEXEC, 0);
    }
  }
  ~PosixReplacementFile() override {
    if (!done_) removeWritten();
    if (written_.folder >= 0) ::close(written_.folder);
  }

  bool write(const char* data, std::size_t size, FailureCode* failure) override {
    if (!PosixDiskFile::write(data, size, failure)) return false;
    bytesWritten_ += size;
#if defined(__linux__)
    // The disk is set to work on each stretch as soon as it is written, so
    // that the flush at the close waits for the last stretch alone.  Only
    // a request: its outcome is the close's to report.
    if (bytesWritten_ - flushStart_ >= kFlushStretch) {
      ::sync_file_range(descriptor(), static_cast<off_t>(flushStart_),
                        static_cast<off_t>(bytesWritten_ - flushStart_), SYNC_FILE_RANGE_WRITE);
      flushStart_ = bytesWritten_;
    }
#endif
    return true;
  }

  bool close(FailureCode* failure) override {
    if (!closeUnplaced(failure) || !putInPlace(failure)) return false;
    flushFolder();
    return true;
  }

  bool closeUnplaced(FailureCode* failure) override {
    // On the disk before it takes the name: a crash then leaves the earlier
    // file or the whole new one.
    bool ok = flushGathered(failure) && syncDescriptor(descriptor(), failure);
    ok = PosixDiskFile::close(failure) && ok;
    if (!ok) {
      done_ = true;
      removeWritten();
    }
    return ok;
  }

  bool putInPlace(FailureCode* failure) override {
    done_ = true;
    if (::renameat(written_.folder, written_.name.c_str(), target_.folder, target_.name.c_str()) ==
        -1) {
      *failure = failureForOpenError(errno, true);
      removeWritten();
      return false;
    }
    return true;
  }

  void flushFolder() override { syncFolderOf(target_); }

  ReplacementPaths replacementPaths() const override { return {writtenPath_, targetPath_}; }

  void abandon() override {
    done_ = true;
    FailureCode ignored;
    dropGathered();
    if (descriptor() >= 0) PosixDiskFile::close(&ignored);
    removeWritten();
  }

  bool replacesEarlierFile() const override { return replacesEarlier_; }

 private:
  /// How many bytes are written before the disk is asked to start on them.
  static constexpr std::uint64_t kFlushStretch = 8u << 20;

  void removeWritten() { ::unlinkat(written_.folder, written_.name.c_str(), 0); }

  Place written_;
  Place target_;
  Text writtenPath_;  // both as paths, for the commit note and messages
  Text targetPath_;
  bool replacesEarlier_;  // a file of the final name stood at the creation
  bool done_ = false;
  std::uint64_t bytesWritten_ = 0;  // bytes written so far
  std::uint64_t flushStart_ = 0;    // the first byte the disk was not asked to write
};

/// Opens the located file for reading and wraps it; null with the failure.
/// The file is read through a link unless `noFollow`.
std::unique_ptr<DiskFile> openLocated(const Text& path, bool utf8Names, bool noFollow,
                                      FailureCode* failure) {
  const DiskLocation location = locateOnDisk(path, utf8Names);
  if (!location.ok) {
    *failure = location.failure;
    return nullptr;
  }
  if (!location.exists) {
    *failure = FailureCode::FileNotFound;
    return nullptr;
  }
  // A device is no text file, and opening or reading one may never end
  // (a terminal, a tape, /dev/zero): refused before it is opened.
  struct stat found {};
  if (::stat(location.diskPath.c_str(), &found) == 0 &&
      (S_ISCHR(found.st_mode) || S_ISBLK(found.st_mode))) {
    *failure = FailureCode::PathFileAccessError;
    return nullptr;
  }
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (noFollow ? O_NOFOLLOW : 0);
  int fd;
  // Opening a named pipe waits for its other end; a stop signal ends that
  // wait as it ends a read.
  for (;;) {
    fd = ::open(location.diskPath.c_str(), flags);
    if (fd != -1 || errno != EINTR) break;
    stopIfSignalled();
  }
  if (fd == -1) {
    *failure = errno == ELOOP && noFollow ? FailureCode::PathFileAccessError
                                          : failureForOpenError(errno, false);
    return nullptr;
  }
  struct stat status {};
  ::fstat(fd, &status);
  // Reading a directory's name opens it on Linux; it is still no text file,
  // nor is a device put there since the look above.
  if (S_ISDIR(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
    ::close(fd);
    *failure = FailureCode::PathFileAccessError;
    return nullptr;
  }
  if (lockedByAnother(fd, false)) {
    ::close(fd);
    *failure = FailureCode::PermissionDenied;
    return nullptr;
  }
  return std::make_unique<PosixDiskFile>(fd, S_ISREG(status.st_mode));
}

/// Removes the regular file at the disk path so that a file can be created
/// there anew; refuses, as opening it for writing would, a file that is
/// read-only or locked by another process, and refuses a link or anything
/// else that is not a regular file.  True when nothing is there any more.
bool removeStaleFile(const Place& place, FailureCode* failure) {
  // Opened, never followed and never waited on, to ask what it is and
  // whether it may be written; the file itself is not changed.
  const int fd = ::openat(place.folder, place.name.c_str(),
                          O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd == -1) {
    if (errno == ENOENT) return true;
    *failure = errno == ELOOP || errno == ENXIO ? FailureCode::PathFileAccessError
                                                : failureForOpenError(errno, true);
    return false;
  }
  struct stat status {};
  const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  const bool locked = regular && lockedByAnother(fd, true);
  ::close(fd);
  if (!regular || locked) {
    *failure = locked ? FailureCode::PermissionDenied : FailureCode::PathFileAccessError;
    return false;
  }
  if (::unlinkat(place.folder, place.name.c_str(), 0) == -1 && errno != ENOENT) {
    *failure = failureForOpenError(errno, true);
    return false;
  }
  return true;
}

/// The beginning and end of every replacement's name: ".~", the name it
/// will replace, ".", the process id, ".", six hexadecimal digits, ".new".
/// A name beginning with a dot is no name of the file-name rules, so no
/// operator's file (nor one the programs write) can bear it.
constexpr std::string_view kReplacementStart = ".~";
constexpr std::string_view kReplacementEnd = ".new";

/// A fresh name for a replacement of the file named `component`, for this
/// process.
Text replacementName(const Text& component) {
  static std::random_device device;
  char tail[32];
  std::snprintf(tail, sizeof tail, ".%ld.%06x", static_cast<long>(::getpid()),
                static_cast<unsigned>(device() & 0xffffff));
  // Long names from the command line stay within the system's limit.
  return Text(kReplacementStart) + component.substr(0, 200) + tail + Text(kReplacementEnd);
}

/// The process id in a replacement's name; 0 when the name is not one.
long replacementOwner(std::string_view name) {
  if (!name.starts_with(kReplacementStart) || !name.ends_with(kReplacementEnd)) return 0;
  name.remove_suffix(kReplacementEnd.size());
  // ".<pid>.<six hex digits>" at the end.
  if (name.size() < 7 || name[name.size() - 7] != '.') return 0;
  for (const char c : name.substr(name.size() - 6)) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
  }
  name.remove_suffix(7);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < kReplacementStart.size()) return 0;
  long owner = 0;
  const std::string_view digits = name.substr(dot + 1);
  if (digits.empty() || digits.size() > 9) return 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    owner = owner * 10 + (c - '0');
  }
  return owner;
}

/// Refuses, with the failure, what may not be replaced at the disk path:
/// anything but a regular file (asked without following or opening it, so
/// that a named pipe or a device is never waited on or touched), a file
/// that may not be written, one that another process holds locked.  True
/// when the path names nothing or a regular file that may be replaced;
/// `earlier` then holds its status (permissions, owner, group), or nothing.
bool mayReplaceOnDisk(const Place& place, std::optional<struct stat>* earlier,
                      FailureCode* failure) {
  struct stat status {};
  if (::fstatat(place.folder, place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == -1) {
    if (errno == ENOENT) return true;
    *failure = failureForOpenError(errno, true);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    *failure = FailureCode::PathFileAccessError;
    return false;
  }
  // Opened for writing, never followed and never waited on, to ask whether
  // it may be written and is free; the file itself is not changed.
  const int fd = ::openat(place.folder, place.name.c_str(),
                          O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd == -1) {
    const int error = errno;
    if (error == ENOENT) return true;  // gone since: nothing to replace
    // ENXIO: a named pipe that no one reads, put there since.
    *failure = error == ENXIO ? FailureCode::PathFileAccessError : failureForOpenError(error, true);
    return false;
  }
  const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  const bool locked = regular && lockedByAnother(fd, true);
  ::close(fd);
  if (!regular || locked) {
    *failure = locked ? FailureCode::PermissionDenied : FailureCode::PathFileAccessError;
    return false;
  }
  *earlier = status;
  return true;
}

/// True while a process of that id exists (of whichever owner).
bool processExists(long processId) {
  return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

/// The component that a commit note's name holds where a replacement's
/// holds the name it replaces: no name of the file-name rules (those are
/// upper case), so that no output's replacement bears it.
constexpr std::string_view kCommitNoteComponent = "~commit";

/// The notes of one commit, one a folder; removed when dropped unless kept.
class PosixCommitNote : public CommitNote {
 public:
  /// The notes, each in a folder descriptor of its own or by its path.
  explicit PosixCommitNote(std::vector<Place> notes) : notes_(std::move(notes)) {}
  ~PosixCommitNote() override {
    for (const Place& note : notes_) {
      if (!kept_) ::unlinkat(note.folder, note.name.c_str(), 0);
      if (note.folder >= 0) ::close(note.folder);
    }
  }
  void keep() override { kept_ = true; }

 private:
  std::vector<Place> notes_;
  bool kept_ = false;
};

/// The sentence for the note's lines ("INODE\tWRITTEN\tTARGET" each) when
/// the run that wrote it put some but not all of its outputs in place: a
/// target that is the file written (its inode number) is that run's.
/// Empty otherwise.
bool statNoFollow(const Text& path, const std::map<Text, int>& held, struct stat* status);

Text unfinishedCommitOf(const Text& note, const std::map<Text, int>& held) {
  std::vector<Text> theirs;
  std::vector<Text> before;
  std::size_t start = 0;
  while (start < note.size()) {
    std::size_t end = note.find('\n', start);
    if (end == Text::npos) end = note.size();
    const Text line = note.substr(start, end - start);
    start = end + 1;
    const std::size_t first = line.find('\t');
    const std::size_t second = first == Text::npos ? first : line.find('\t', first + 1);
    if (second == Text::npos) continue;
    struct stat status {};
    const Text target = line.substr(second + 1);
    const bool placed = statNoFollow(target, held, &status) &&
                        std::to_string(status.st_ino) == line.substr(0, first);
    (placed ? theirs : before).push_back(lastComponentOf(target));
  }
  if (theirs.empty() || before.empty()) return Text();
  auto listed = [](const std::vector<Text>& names) {
    Text text;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
      text += names[i];
    }
    return text;
  };
  return "an earlier run was stopped while it put its outputs in place: " + listed(theirs) +
         (theirs.size() == 1 ? " is" : " are") + " from that run, " + listed(before) +
         (before.size() == 1 ? " is" : " are") + " from the run before it";
}

/// A directory held under flock(); the lock goes with the descriptor.
class PosixFolderLock : public FolderLock {
 public:
  /// Holds the descriptor (-1: nothing), listed under the key while held.
  PosixFolderLock(int fd, std::shared_ptr<std::map<Text, int>> held, Text key)
      : fd_(fd), held_(std::move(held)), key_(std::move(key)) {
    if (fd_ >= 0) (*held_)[key_] = fd_;
  }
  ~PosixFolderLock() override {
    if (fd_ < 0) return;
    const auto entry = held_->find(key_);
    if (entry != held_->end() && entry->second == fd_) held_->erase(entry);
    ::close(fd_);
  }

 private:
  int fd_;  // -1: nothing held
  std::shared_ptr<std::map<Text, int>> held_;
  Text key_;
};

/// The entry of the folder open on the held descriptor (left open) that
/// matches the component, as matchIgnoringCase finds one.
std::optional<Text> findIgnoringCaseAt(int folder, const Text& component, int* error) {
  return matchIgnoringCase(::fcntl(folder, F_DUPFD_CLOEXEC, 0), component, error);
}

/// Where a path is, as a place for the *at calls, and on disk.
struct PlaceLocation {
  bool ok = false;  // false: `failure` says why the path is unusable
  FailureCode failure = FailureCode::PathNotFound;
  bool exists = false;
  Place place;    // in the held folder's descriptor, or the disk path
  Text diskPath;  // the path as spelt on disk (through the held folder's path)
};

/// Where the path is: in the held folder's descriptor when its folder is
/// held (the last component found there as locateOnDisk finds one), else
/// by its path on disk.
PlaceLocation locatePlace(const Text& path, bool utf8Names, const std::map<Text, int>& held) {
  PlaceLocation location;
  const Text directory = folderOfPath(path);
  const auto folder = held.find(directory);
  if (folder == held.end()) {
    const DiskLocation onDisk = locateOnDisk(path, utf8Names);
    location.ok = onDisk.ok;
    location.failure = onDisk.failure;
    location.exists = onDisk.exists;
    location.diskPath = onDisk.diskPath;
    location.place = {AT_FDCWD, onDisk.diskPath};
    return location;
  }
  const Text component = lastComponentOf(path);
  std::vector<Text> spellings{component};
  if (utf8Names) {
    Text spelling = utf8Spelling(component);
    if (spelling != component) spellings.insert(spellings.begin(), std::move(spelling));
  }
  Text found;
  for (const Text& spelling : spellings) {
    struct stat status {};
    Text candidate = spelling;
    int result = ::fstatat(folder->second, candidate.c_str(), &status, 0);
    if (result == -1 && errno == ENOENT) {
      int listingError = 0;
      if (auto match = findIgnoringCaseAt(folder->second, spelling, &listingError)) {
        candidate = *match;
        result = ::fstatat(folder->second, candidate.c_str(), &status, 0);
      } else if (listingError != 0) {
        location.failure = failureForOpenError(listingError, true);
        return location;
      } else {
        errno = ENOENT;
      }
    }
    if (found.empty()) found = candidate;
    if (result == 0) {
      found = candidate;
      location.exists = true;
      break;
    }
    if (errno != ENOENT) {
      location.failure =
          errno == EACCES ? FailureCode::PathFileAccessError : FailureCode::PathNotFound;
      return location;
    }
  }
  location.ok = true;
  location.place = {folder->second, found};
  location.diskPath = (directory == "/" ? Text() : directory) + "/" + found;
  return location;
}

/// lstat() of the path, through its folder's descriptor when it is held.
bool statNoFollow(const Text& path, const std::map<Text, int>& held, struct stat* status) {
  const auto folder = held.find(folderOfPath(path));
  if (folder == held.end()) return ::lstat(path.c_str(), status) == 0;
  return ::fstatat(folder->second, lastComponentOf(path).c_str(), status, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

FailureCode failureForOpenError(int error, bool forOutput) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      // The last component was found a moment ago, so a missing piece is a
      // directory (or the file vanished in between, reported alike).
      return forOutput ? FailureCode::PathNotFound : FailureCode::FileNotFound;
    case ELOOP:
      // Every directory on the path was followed a moment ago: for output
      // this is the last component, a link that is not written through.
      return forOutput ? FailureCode::PathFileAccessError : FailureCode::FileNotFound;
    case EISDIR:
    case EACCES:
    case EROFS: return FailureCode::PathFileAccessError;
    case EPERM:
    case EAGAIN:
    case ETXTBSY:
    case EBUSY: return FailureCode::PermissionDenied;
    case EMFILE:
    case ENFILE: return FailureCode::TooManyFiles;
    case ENOSPC:
    case EDQUOT:
    case EMLINK: return forOutput ? FailureCode::TooManyFiles : FailureCode::FileNotFound;
    case ENAMETOOLONG: return FailureCode::BadFileName;
    case ENOMEM: return FailureCode::OutOfMemory;
    default: return forOutput ? FailureCode::PathFileAccessError : FailureCode::FileNotFound;
  }
}

FailureCode failureForTransferError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return FailureCode::DiskFull;
    case EPERM:
    case EAGAIN: return FailureCode::PermissionDenied;
    default: return FailureCode::PathFileAccessError;
  }
}

DiskLocation locateOnDisk(const Text& path, bool utf8Names) {
  DiskLocation location;
  const std::vector<Text> components = pathComponents(path);
  Text onDisk;  // "" stands for the root
  for (std::size_t i = 0; i < components.size(); ++i) {
    const bool isLast = i + 1 == components.size();
    // Under a UTF-8 locale a component with code page 437 letters is also
    // looked for, first, in their UTF-8 spelling, which a new file takes.
    std::vector<Text> spellings{components[i]};
    if (utf8Names) {
      Text spelling = utf8Spelling(components[i]);
      if (spelling != components[i]) spellings.insert(spellings.begin(), std::move(spelling));
    }
    Text candidate;
    Text firstCandidate;  // where the first spelling led, found or not
    struct stat status {};
    int result = -1;
    for (const Text& spelling : spellings) {
      candidate = onDisk + "/" + spelling;
      result = ::stat(candidate.c_str(), &status);
      if (result == -1 && errno == ENOENT) {
        int listingError = 0;
        if (auto match = findIgnoringCase(onDisk.empty() ? "/" : onDisk, spelling, &listingError)) {
          candidate = onDisk + "/" + *match;
          result = ::stat(candidate.c_str(), &status);
        } else if (listingError != 0) {
          // Not knowing whether the file exists in another case, neither
          // reading nor creating may go on.
          location.failure = failureForOpenError(listingError, true);
          return location;
        } else {
          errno = ENOENT;
        }
      }
      if (result == 0 || errno != ENOENT) break;
      if (firstCandidate.empty()) firstCandidate = candidate;
    }
    if (result == -1 && errno == ENOENT) {
      candidate = firstCandidate;
      errno = ENOENT;
    }
    if (result == -1) {
      if (errno == ENOENT && isLast) {
        location.ok = true;
        location.diskPath = candidate;
        return location;
      }
      switch (errno) {
        case EACCES: location.failure = FailureCode::PathFileAccessError; break;
        case ENAMETOOLONG: location.failure = FailureCode::BadFileName; break;
        case ENOMEM: location.failure = FailureCode::OutOfMemory; break;
        default: location.failure = FailureCode::PathNotFound; break;
      }
      return location;
    }
    if (!isLast && !S_ISDIR(status.st_mode)) {
      location.failure = FailureCode::PathNotFound;
      return location;
    }
    onDisk = candidate;
  }
  location.ok = true;
  location.exists = true;
  location.diskPath = onDisk.empty() ? "/" : onDisk;
  return location;
}

namespace {

/// The working directory as getcwd() names it; nothing, errno saying why,
/// when it cannot be named.
std::optional<Text> namedWorkingDirectory() {
  std::vector<char> buffer(PATH_MAX + 1);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return Text(buffer.data());
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

Text PosixFileSystem::currentDirectory() {
  if (std::optional<Text> named = namedWorkingDirectory()) {
    lastNamedDirectory_ = *named;
    return *named;
  }
  // Never "/": a folder the user did not name.  /dev/null is no folder, so
  // a name resolved against it gives "Path not found".
  return lastNamedDirectory_.empty() ? Text("/dev/null") : lastNamedDirectory_;
}

int PosixFileSystem::currentDirectoryProblem() {
  const std::optional<Text> named = namedWorkingDirectory();
  if (!named) return errno != 0 ? errno : ENOENT;
  // Linux names a removed folder "(unreachable)/..." or with " (deleted)".
  if (named->empty() || named->front() != '/') return ENOENT;
  struct stat there {};
  struct stat here {};
  if (::stat(named->c_str(), &there) == -1) return errno;
  if (::stat(".", &here) == -1) return errno;
  if (there.st_dev != here.st_dev || there.st_ino != here.st_ino) return ENOENT;
  return 0;
}

std::unique_ptr<DiskFile> PosixFileSystem::openExisting(const Text& path, FailureCode* failure) {
  return openLocated(path, utf8Names_, false, failure);
}

std::unique_ptr<DiskFile> PosixFileSystem::openExistingNoFollow(const Text& path,
                                                                FailureCode* failure) {
  const PlaceLocation location = locatePlace(path, utf8Names_, *heldFolders_);
  if (location.place.folder == AT_FDCWD) return openLocated(path, utf8Names_, true, failure);
  if (!location.ok || !location.exists) {
    *failure = location.ok ? FailureCode::FileNotFound : location.failure;
    return nullptr;
  }
  const int fd = ::openat(location.place.folder, location.place.name.c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd == -1) {
    *failure =
        errno == ELOOP ? FailureCode::PathFileAccessError : failureForOpenError(errno, false);
    return nullptr;
  }
  struct stat status {};
  if (::fstat(fd, &status) == -1 || !S_ISREG(status.st_mode) || lockedByAnother(fd, false)) {
    *failure =
        S_ISREG(status.st_mode) ? FailureCode::PermissionDenied : FailureCode::PathFileAccessError;
    ::close(fd);
    return nullptr;
  }
  // A regular file never waits: the descriptor goes back to blocking reads.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<PosixDiskFile>(fd, true);
}

std::unique_ptr<DiskFile> PosixFileSystem::createAfresh(const Text& path, FailureCode* failure) {
  const PlaceLocation location = locatePlace(path, utf8Names_, *heldFolders_);
  if (!location.ok) {
    *failure = location.failure;
    return nullptr;
  }
  // The entry found may be spelt in another case, or be a link that names
  // no file (not found by stat, still there): whatever it is, it goes or
  // the creation is refused.
  if (!removeStaleFile(location.place, failure)) return nullptr;
  Place created = location.place;
  created.name = created.folder == AT_FDCWD
                     ? folderOfPath(location.diskPath) + "/" + lastComponentOf(path)
                     : lastComponentOf(path);
  if (created.name != location.place.name && !removeStaleFile(created, failure)) return nullptr;
  // O_EXCL: a name that appeared since the removal, a link above all, is
  // refused rather than written through.
  const int fd = ::openat(created.folder, created.name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd == -1) {
    *failure =
        errno == EEXIST ? FailureCode::PathFileAccessError : failureForOpenError(errno, true);
    return nullptr;
  }
  // A work file is read back only once it is closed: written in large blocks.
  return std::make_unique<PosixDiskFile>(fd, true, true);
}

std::unique_ptr<DiskFile> PosixFileSystem::createReplacement(const Text& path,
                                                             FailureCode* failure) {
  const PlaceLocation location = locatePlace(path, utf8Names_, *heldFolders_);
  if (!location.ok) {
    *failure = location.failure;
    return nullptr;
  }
  // The name keeps the spelling it has on disk; a new one is upper case.
  std::optional<struct stat> earlier;
  if (!mayReplaceOnDisk(location.place, &earlier, failure)) return nullptr;
  const Text folder = folderOfPath(location.diskPath);
  const Text newName = replacementName(lastComponentOf(location.diskPath));
  Place written{location.place.folder,
                location.place.folder == AT_FDCWD ? folder + "/" + newName : newName};
  const int fd = ::openat(written.folder, written.name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd == -1) {
    *failure =
        errno == EEXIST ? FailureCode::PathFileAccessError : failureForOpenError(errno, true);
    return nullptr;
  }
  if (earlier) {
    // The file that is replaced keeps its owner and group (as root; as
    // another user the group alone, where the user belongs to it) and then
    // its permissions, which a change of owner may have cut.  What the
    // system refuses stays as the creation made it.
    if (::fchown(fd, earlier->st_uid, earlier->st_gid) == -1) {
      ::fchown(fd, static_cast<uid_t>(-1), earlier->st_gid);
    }
    ::fchmod(fd, earlier->st_mode & 07777);
  }
  return std::make_unique<PosixReplacementFile>(fd, written, location.place, folder + "/" + newName,
                                                location.diskPath, earlier.has_value());
}

bool PosixFileSystem::mayReplace(const Text& path, FailureCode* failure) {
  const PlaceLocation location = locatePlace(path, utf8Names_, *heldFolders_);
  if (!location.ok) return true;
  // The system's folder of devices (/dev) holds no file of a run's, even
  // beside a listing found there (/dev/stdin on a pipe).
  struct stat folder {};
  struct stat devices {};
  if (::stat(folderOfPath(location.diskPath).c_str(), &folder) == 0 &&
      ::stat("/dev", &devices) == 0 && folder.st_dev == devices.st_dev &&
      folder.st_ino == devices.st_ino) {
    *failure = FailureCode::PathFileAccessError;
    return false;
  }
  std::optional<struct stat> earlier;
  return mayReplaceOnDisk(location.place, &earlier, failure);
}

bool PosixFileSystem::isDevice(const Text& path) {
  const DiskLocation location = locateOnDisk(path, utf8Names_);
  struct stat status {};
  return location.ok && location.exists && ::stat(location.diskPath.c_str(), &status) == 0 &&
         (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode));
}

bool PosixFileSystem::isFolder(const Text& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::uint64_t PosixFileSystem::regularFileSize(const Text& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}

std::unique_ptr<DiskFile> PosixFileSystem::createNameless(const Text& folder, Text* path) {
  int made = -1;
#ifdef O_TMPFILE
  made = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // A file system without such files answers EOPNOTSUPP (or EISDIR on
  // an older kernel); any other refusal is the folder's.
  if (made == -1 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return nullptr;
#endif
  if (made == -1) {
    std::string pattern = folder + "/bbs-stdin-XXXXXX";
    made = ::mkstemp(pattern.data());
    if (made == -1) return nullptr;
    ::unlink(pattern.c_str());
    ::fcntl(made, F_SETFD, FD_CLOEXEC);
  }
  *path = "/dev/fd/" + std::to_string(made);
  return std::make_unique<PosixDiskFile>(made, true);
}

std::vector<Text> PosixFileSystem::removeLeftovers(const Text& directory) {
  // Through the folder's descriptor when it is held, else by its path.
  const auto held = heldFolders_->find(directory);
  int folder = AT_FDCWD;
  Text prefix;  // what goes before an entry's name for the *at calls
  int listed = -1;
  if (held != heldFolders_->end()) {
    folder = held->second;
    listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  } else {
    const DiskLocation location = locateOnDisk(directory, utf8Names_);
    if (!location.ok || !location.exists) return {};
    prefix = location.diskPath + "/";
    listed = ::open(location.diskPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  std::vector<Text> leftovers;
  std::vector<Text> notes;
  const Text noteStart = Text(kReplacementStart) + Text(kCommitNoteComponent) + ".";
  const bool read = listFolder(listed, [&](const char* name) {
    const long owner = replacementOwner(name);
    if (owner != 0 && owner != ::getpid() && !processExists(owner)) {
      leftovers.push_back(prefix + name);
      if (Text(name).starts_with(noteStart)) notes.push_back(leftovers.back());
    }
  });
  if (!read) return {};
  // The notes are read while the replacements they name are still there.
  std::vector<Text> unfinished;
  for (const Text& note : notes) {
    const int fd = ::openat(folder, note.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd == -1) continue;
    Text bytes;
    char block[4096];
    for (ssize_t count; (count = ::read(fd, block, sizeof block)) > 0 && bytes.size() < 65536;) {
      bytes.append(block, static_cast<std::size_t>(count));
    }
    ::close(fd);
    const Text sentence = unfinishedCommitOf(bytes, *heldFolders_);
    if (!sentence.empty()) unfinished.push_back(sentence);
  }
  for (const Text& leftover : leftovers) {
    struct stat status {};
    if (::fstatat(folder, leftover.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode)) {
      ::unlinkat(folder, leftover.c_str(), 0);
    }
  }
  return unfinished;
}

std::unique_ptr<CommitNote> PosixFileSystem::noteCommit(
    const std::vector<ReplacementPaths>& outputs) {
  Text lines;
  std::vector<Text> folders;
  for (const ReplacementPaths& output : outputs) {
    struct stat status {};
    if (output.target.empty() || !statNoFollow(output.written, *heldFolders_, &status)) continue;
    lines += std::to_string(status.st_ino) + "\t" + output.written + "\t" + output.target + "\n";
    const Text folder = folderOfPath(output.target);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
  }
  std::vector<Place> notes;
  for (const Text& folder : folders) {
    const auto held = heldFolders_->find(folder);
    const Text name = replacementName(Text(kCommitNoteComponent));
    Place note = held == heldFolders_->end()
                     ? Place{AT_FDCWD, folder + "/" + name}
                     : Place{::fcntl(held->second, F_DUPFD_CLOEXEC, 0), name};
    const int fd = note.folder == -1
                       ? -1
                       : ::openat(note.folder, note.name.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd == -1) {
      if (note.folder >= 0) ::close(note.folder);
      continue;
    }
    FailureCode ignored;
    // A note that cannot be written whole says less; the outputs are put
    // in place all the same.
    if (writeAll(fd, lines.data(), lines.size(), &ignored)) syncDescriptor(fd, &ignored);
    ::close(fd);
    syncFolderOf(note);
    notes.push_back(std::move(note));
  }
  return std::make_unique<PosixCommitNote>(std::move(notes));
}

Text PosixFileSystem::folderIdentity(const Text& directory) {
  const DiskLocation location = locateOnDisk(directory, utf8Names_);
  struct stat status {};
  if (!location.ok || !location.exists || ::stat(location.diskPath.c_str(), &status) == -1) {
    return directory;
  }
  char identity[64];
  std::snprintf(identity, sizeof identity, "%020llu:%020llu",
                static_cast<unsigned long long>(status.st_dev),
                static_cast<unsigned long long>(status.st_ino));
  return identity;
}

bool PosixFileSystem::sameFile(const Text& first, const Text& second) {
  const DiskLocation one = locateOnDisk(first, utf8Names_);
  const DiskLocation other = locateOnDisk(second, utf8Names_);
  if (!one.ok || !one.exists || !other.ok || !other.exists) return false;
  struct stat oneStatus {};
  struct stat otherStatus {};
  return ::stat(one.diskPath.c_str(), &oneStatus) == 0 &&
         ::stat(other.diskPath.c_str(), &otherStatus) == 0 &&
         oneStatus.st_dev == otherStatus.st_dev && oneStatus.st_ino == otherStatus.st_ino;
}

std::unique_ptr<FolderLock> PosixFileSystem::lockFolder(const Text& directory,
                                                        FailureCode* failure) {
  const DiskLocation location = locateOnDisk(directory, utf8Names_);
  const int fd = location.ok && location.exists
                     ? ::open(location.diskPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                     : -1;
  if (fd == -1) return std::make_unique<PosixFolderLock>(-1, heldFolders_, directory);
  if (::flock(fd, LOCK_EX | LOCK_NB) == -1 && errno == EWOULDBLOCK) {
    ::close(fd);
    *failure = FailureCode::PermissionDenied;
    return nullptr;
  }
  // Locked, or where there is no flock() (ENOLCK, or EBADF where it is
  // emulated by record locks, as on NFS) unguarded, as it would be
  // elsewhere; either way the folder is held by its descriptor.
  return std::make_unique<PosixFolderLock>(fd, heldFolders_, directory);
}

bool PosixFileSystem::remove(const Text& path) {
  const PlaceLocation location = locatePlace(path, utf8Names_, *heldFolders_);
  if (!location.ok || !location.exists) return false;
  const Place& place = location.place;
  struct stat status {};
  if (::fstatat(place.folder, place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == -1 ||
      S_ISDIR(status.st_mode)) {
    return false;
  }
  return ::unlinkat(place.folder, place.name.c_str(), 0) == 0;
}

}  // namespace bbs
