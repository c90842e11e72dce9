#include "console/files/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/base/cp437.h"
#include "console/base/stop_signals.h"
#include "console/files/file_names.h"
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

/// The entry of the directory that matches the component without regard to
/// case, the first in byte order when there are several; nothing when none
/// matches, or when the directory cannot be listed, with *error set to why
/// (0 when none matches or the directory may be searched but not listed).
std::optional<Text> findIgnoringCase(const Text& directory, const Text& component, int* error) {
  *error = 0;
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) {
    if (errno != EACCES) *error = errno;
    return std::nullopt;
  }
  std::optional<Text> best;
  while (const dirent* entry = ::readdir(listing)) {
    if (!sameIgnoringCase(entry->d_name, component)) continue;
    if (!best || Text(entry->d_name) < *best) best = Text(entry->d_name);
  }
  ::closedir(listing);
  return best;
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

/// The directory part of an absolute path ("/" for a file in the root).
Text directoryOf(const Text& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == Text::npos ? Text("/") : path.substr(0, slash);
}

/// The last component of an absolute path.
Text lastComponentOf(const Text& path) {
  const std::size_t slash = path.rfind('/');
  return slash == Text::npos ? path : path.substr(slash + 1);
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

class PosixDiskFile : public DiskFile {
 public:
  PosixDiskFile(int fd, bool isRegular) : fd_(fd), isRegular_(isRegular) {}
  ~PosixDiskFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (copy_ >= 0) ::close(copy_);
  }

 protected:
  /// The open descriptor; -1 once closed.
  int descriptor() const { return fd_; }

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
    return writeAll(fd_, data, size, failure);
  }

  bool truncate(FailureCode* failure) override {
    // Devices such as /dev/null cannot be cut; writing to them is enough.
    // An empty file (one just created, nearly always) needs no cut either,
    // and must not get one: ext4 takes a cut to zero length as a file being
    // replaced and makes its close wait until the blocks written since are
    // allocated and on their way to the disk, a tenth of a second for a
    // listing of 50 MB.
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
    const int fd = fd_;
    fd_ = -1;
    if (copy_ >= 0) ::close(copy_);
    copy_ = -1;
    return closeDescriptor(fd, failure);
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

  int fd_;
  bool isRegular_;
  int copy_ = -1;     // the copy of what was read, for rereading; -1: none
  ReadAhead ahead_;  // a regular file's bytes read ahead
};

/// A new file beside the file it will replace, under a name of its own
/// (replacementName); its close puts it in place.  Dropped without a close,
/// it is removed.
class PosixReplacementFile : public PosixDiskFile {
 public:
  PosixReplacementFile(int fd, Text newPath, Text finalPath)
      : PosixDiskFile(fd, true), newPath_(std::move(newPath)), finalPath_(std::move(finalPath)) {}
  ~PosixReplacementFile() override {
    if (!done_) ::unlink(newPath_.c_str());
  }

  bool write(const char* data, std::size_t size, FailureCode* failure) override {
    if (!PosixDiskFile::write(data, size, failure)) return false;
    written_ += size;
#if defined(__linux__)
    // The disk is set to work on each stretch as soon as it is written, so
    // that the flush at the close waits for the last stretch alone.  Only
    // a request: its outcome is the close's to report.
    if (written_ - flushStart_ >= kFlushStretch) {
      ::sync_file_range(descriptor(), static_cast<off_t>(flushStart_),
                        static_cast<off_t>(written_ - flushStart_), SYNC_FILE_RANGE_WRITE);
      flushStart_ = written_;
    }
#endif
    return true;
  }

  bool close(FailureCode* failure) override {
    done_ = true;
    // On the disk before it takes the name: a crash then leaves the earlier
    // file or the whole new one.  The folder after: the new name lasts.
    bool ok = syncDescriptor(descriptor(), failure);
    ok = PosixDiskFile::close(failure) && ok;
    if (ok && ::rename(newPath_.c_str(), finalPath_.c_str()) == -1) {
      *failure = failureForOpenError(errno, true);
      ok = false;
    }
    if (!ok) {
      ::unlink(newPath_.c_str());
      return false;
    }
    syncFolder(directoryOf(finalPath_));
    return true;
  }

  void abandon() override {
    done_ = true;
    FailureCode ignored;
    PosixDiskFile::close(&ignored);
    ::unlink(newPath_.c_str());
  }

 private:
  /// How many bytes are written before the disk is asked to start on them.
  static constexpr std::uint64_t kFlushStretch = 8u << 20;

  Text newPath_;
  Text finalPath_;
  bool done_ = false;
  std::uint64_t written_ = 0;     // bytes written so far
  std::uint64_t flushStart_ = 0;  // the first byte the disk was not asked to write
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
  const int flags = O_RDONLY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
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
  // Reading a directory's name opens it on Linux; it is still no text file.
  if (S_ISDIR(status.st_mode)) {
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
bool removeStaleFile(const Text& diskPath, FailureCode* failure) {
  // Opened, never followed and never waited on, to ask what it is and
  // whether it may be written; the file itself is not changed.
  const int fd =
      ::open(diskPath.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
  if (::unlink(diskPath.c_str()) == -1 && errno != ENOENT) {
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
/// `mode` then holds its permissions, or nothing.
bool mayReplaceOnDisk(const Text& diskPath, std::optional<mode_t>* mode, FailureCode* failure) {
  struct stat status {};
  if (::lstat(diskPath.c_str(), &status) == -1) {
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
  const int fd =
      ::open(diskPath.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
  *mode = status.st_mode & 07777;
  return true;
}

/// True while a process of that id exists (of whichever owner).
bool processExists(long processId) {
  return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

/// A directory held under flock(); the lock goes with the descriptor.
class PosixFolderLock : public FolderLock {
 public:
  explicit PosixFolderLock(int fd) : fd_(fd) {}
  ~PosixFolderLock() override {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_;  // -1: nothing held
};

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

Text PosixFileSystem::currentDirectory() {
  std::vector<char> buffer(PATH_MAX + 1);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
}

std::unique_ptr<DiskFile> PosixFileSystem::openExisting(const Text& path, FailureCode* failure) {
  return openLocated(path, utf8Names_, false, failure);
}

std::unique_ptr<DiskFile> PosixFileSystem::openExistingNoFollow(const Text& path,
                                                                FailureCode* failure) {
  return openLocated(path, utf8Names_, true, failure);
}

std::unique_ptr<DiskFile> PosixFileSystem::createAfresh(const Text& path, FailureCode* failure) {
  const DiskLocation location = locateOnDisk(path, utf8Names_);
  if (!location.ok) {
    *failure = location.failure;
    return nullptr;
  }
  // The entry found may be spelt in another case, or be a link that names
  // no file (not found by stat, still there): whatever it is, it goes or
  // the creation is refused.
  if (!removeStaleFile(location.diskPath, failure)) return nullptr;
  const Text created = directoryOf(location.diskPath) + "/" + lastComponentOf(path);
  if (created != location.diskPath && !removeStaleFile(created, failure)) return nullptr;
  // O_EXCL: a name that appeared since the removal, a link above all, is
  // refused rather than written through.
  const int fd =
      ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd == -1) {
    *failure =
        errno == EEXIST ? FailureCode::PathFileAccessError : failureForOpenError(errno, true);
    return nullptr;
  }
  return std::make_unique<PosixDiskFile>(fd, true);
}

std::unique_ptr<DiskFile> PosixFileSystem::createReplacement(const Text& path,
                                                             FailureCode* failure) {
  const DiskLocation location = locateOnDisk(path, utf8Names_);
  if (!location.ok) {
    *failure = location.failure;
    return nullptr;
  }
  // The name keeps the spelling it has on disk; a new one is upper case.
  std::optional<mode_t> mode;
  if (!mayReplaceOnDisk(location.diskPath, &mode, failure)) return nullptr;
  const Text folder = directoryOf(location.diskPath);
  const Text newPath = folder + "/" + replacementName(lastComponentOf(location.diskPath));
  const int fd =
      ::open(newPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd == -1) {
    *failure =
        errno == EEXIST ? FailureCode::PathFileAccessError : failureForOpenError(errno, true);
    return nullptr;
  }
  // The file that is replaced keeps its permissions.
  if (mode) ::fchmod(fd, *mode);
  return std::make_unique<PosixReplacementFile>(fd, newPath, location.diskPath);
}

bool PosixFileSystem::mayReplace(const Text& path, FailureCode* failure) {
  const DiskLocation location = locateOnDisk(path, utf8Names_);
  std::optional<mode_t> mode;
  return !location.ok || mayReplaceOnDisk(location.diskPath, &mode, failure);
}

void PosixFileSystem::removeLeftovers(const Text& directory) {
  const DiskLocation location = locateOnDisk(directory, utf8Names_);
  if (!location.ok || !location.exists) return;
  DIR* listing = ::opendir(location.diskPath.c_str());
  if (listing == nullptr) return;
  std::vector<Text> leftovers;
  while (const dirent* entry = ::readdir(listing)) {
    const long owner = replacementOwner(entry->d_name);
    if (owner != 0 && owner != ::getpid() && !processExists(owner)) {
      leftovers.push_back(location.diskPath + "/" + entry->d_name);
    }
  }
  ::closedir(listing);
  for (const Text& leftover : leftovers) {
    struct stat status {};
    if (::lstat(leftover.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
      ::unlink(leftover.c_str());
    }
  }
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
  if (fd == -1) return std::make_unique<PosixFolderLock>(-1);
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::make_unique<PosixFolderLock>(fd);
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) {
    *failure = FailureCode::PermissionDenied;
    return nullptr;
  }
  // No flock() here (ENOLCK, or EBADF where it is emulated by record
  // locks, as on NFS): the run goes on unguarded, as it would elsewhere.
  return std::make_unique<PosixFolderLock>(-1);
}

bool PosixFileSystem::remove(const Text& path) {
  const DiskLocation location = locateOnDisk(path, utf8Names_);
  if (!location.ok || !location.exists) return false;
  struct stat status {};
  if (::lstat(location.diskPath.c_str(), &status) == -1 || S_ISDIR(status.st_mode)) {
    return false;
  }
  return ::unlink(location.diskPath.c_str()) == 0;
}

}  // namespace bbs
