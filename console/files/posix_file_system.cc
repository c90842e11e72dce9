#include "console/files/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <vector>

#include "console/base/cp437.h"
#include "console/base/stop_signals.h"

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
std::optional<Text> findIgnoringCase(const Text& directory,
                                     const Text& component, int* error) {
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

std::vector<Text> componentsOf(const Text& path) {
  std::vector<Text> components;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (i > start) components.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return components;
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

class PosixDiskFile : public DiskFile {
 public:
  PosixDiskFile(int fd, bool isRegular) : fd_(fd), isRegular_(isRegular) {}
  ~PosixDiskFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  long read(char* buffer, std::size_t size, FailureCode* failure) override {
    for (;;) {
      const ssize_t count = ::read(fd_, buffer, size);
      if (count >= 0) return static_cast<long>(count);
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

  bool write(const char* data, std::size_t size, FailureCode* failure) override {
    while (size > 0) {
      const ssize_t count = ::write(fd_, data, size);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        // A write that takes nothing without an error means the same as
        // ENOSPC: the disk cannot take the bytes.
        *failure = count == 0 ? FailureCode::DiskFull
                              : failureForTransferError(errno);
        return false;
      }
      data += count;
      size -= static_cast<std::size_t>(count);
    }
    return true;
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
    // The descriptor is gone after close() whatever it returns, EINTR too.
    if (::close(fd) == -1 && errno != EINTR) {
      *failure = failureForTransferError(errno);
      return false;
    }
    return true;
  }

 private:
  int fd_;
  bool isRegular_;
};

/// Opens the located file and wraps it; null with the failure.  Output is
/// never written through a link; input is read through one unless
/// `noFollow`.
std::unique_ptr<DiskFile> openLocated(const Text& path, bool utf8Names, bool forOutput,
                                      FailureCode* failure, bool noFollow = false) {
  const DiskLocation location = locateOnDisk(path, utf8Names);
  if (!location.ok) {
    *failure = location.failure;
    return nullptr;
  }
  if (!location.exists && !forOutput) {
    *failure = FailureCode::FileNotFound;
    return nullptr;
  }
  // A listing may be read through a link; nothing is written through one.
  const int flags = forOutput ? (O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC)
                              : (O_RDONLY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
  int fd;
  // Opening a named pipe waits for its other end; a stop signal ends that
  // wait as it ends a read.
  for (;;) {
    fd = ::open(location.diskPath.c_str(), flags, 0666);
    if (fd != -1 || errno != EINTR) break;
    stopIfSignalled();
  }
  if (fd == -1) {
    *failure = errno == ELOOP && noFollow ? FailureCode::PathFileAccessError
                                          : failureForOpenError(errno, forOutput);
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
  if (lockedByAnother(fd, forOutput)) {
    ::close(fd);
    *failure = FailureCode::PermissionDenied;
    return nullptr;
  }
  return std::make_unique<PosixDiskFile>(fd, S_ISREG(status.st_mode));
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

/// Removes the regular file at the disk path so that a file can be created
/// there anew; refuses, as opening it for writing would, a file that is
/// read-only or locked by another process, and refuses a link or anything
/// else that is not a regular file.  True when nothing is there any more.
bool removeStaleFile(const Text& diskPath, FailureCode* failure) {
  // Opened, never followed and never waited on, to ask what it is and
  // whether it may be written; the file itself is not changed.
  const int fd = ::open(diskPath.c_str(),
                        O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd == -1) {
    if (errno == ENOENT) return true;
    *failure = errno == ELOOP || errno == ENXIO
                   ? FailureCode::PathFileAccessError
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
    case EROFS:
      return FailureCode::PathFileAccessError;
    case EPERM:
    case EAGAIN:
    case ETXTBSY:
    case EBUSY:
      return FailureCode::PermissionDenied;
    case EMFILE:
    case ENFILE:
      return FailureCode::TooManyFiles;
    case ENOSPC:
    case EDQUOT:
    case EMLINK:
      return forOutput ? FailureCode::TooManyFiles : FailureCode::FileNotFound;
    case ENAMETOOLONG:
      return FailureCode::BadFileName;
    case ENOMEM:
      return FailureCode::OutOfMemory;
    default:
      return forOutput ? FailureCode::PathFileAccessError
                       : FailureCode::FileNotFound;
  }
}

FailureCode failureForTransferError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FailureCode::DiskFull;
    case EPERM:
    case EAGAIN:
      return FailureCode::PermissionDenied;
    default:
      return FailureCode::PathFileAccessError;
  }
}

Text utf8Spelling(const Text& component) {
  Text spelling;
  for (const char c : component) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 128) {
      spelling += c;
    } else {
      spelling += cp437Utf8(code);
    }
  }
  return spelling;
}

DiskLocation locateOnDisk(const Text& path, bool utf8Names) {
  DiskLocation location;
  const std::vector<Text> components = componentsOf(path);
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
        if (auto match = findIgnoringCase(onDisk.empty() ? "/" : onDisk, spelling,
                                          &listingError)) {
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

std::unique_ptr<DiskFile> PosixFileSystem::openExisting(const Text& path,
                                                        FailureCode* failure) {
  return openLocated(path, utf8Names_, false, failure);
}

std::unique_ptr<DiskFile> PosixFileSystem::openExistingNoFollow(const Text& path,
                                                                FailureCode* failure) {
  return openLocated(path, utf8Names_, false, failure, true);
}

std::unique_ptr<DiskFile> PosixFileSystem::openOrCreate(const Text& path,
                                                        FailureCode* failure) {
  return openLocated(path, utf8Names_, true, failure);
}

std::unique_ptr<DiskFile> PosixFileSystem::createAfresh(const Text& path,
                                                        FailureCode* failure) {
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
  const int fd = ::open(created.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd == -1) {
    *failure = errno == EEXIST ? FailureCode::PathFileAccessError
                               : failureForOpenError(errno, true);
    return nullptr;
  }
  return std::make_unique<PosixDiskFile>(fd, true);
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
  if (::lstat(location.diskPath.c_str(), &status) == -1 ||
      S_ISDIR(status.st_mode)) {
    return false;
  }
  return ::unlink(location.diskPath.c_str()) == 0;
}

}  // namespace bbs
