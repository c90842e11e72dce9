#include "console/files/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <vector>

#include "console/base/stop_signals.h"

namespace bbs {
namespace {

bool sameIgnoringCase(const char* entry, const Text& component) {
  std::size_t i = 0;
  for (; entry[i] != '\0'; ++i) {
    if (i == component.size()) return false;
    auto fold = [](char c) {
      return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    };
    if (fold(entry[i]) != fold(component[i])) return false;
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

/// Opens the located file and wraps it; null with the failure.
std::unique_ptr<DiskFile> openLocated(const Text& path, bool forOutput,
                                      FailureCode* failure) {
  const DiskLocation location = locateOnDisk(path);
  if (!location.ok) {
    *failure = location.failure;
    return nullptr;
  }
  if (!location.exists && !forOutput) {
    *failure = FailureCode::FileNotFound;
    return nullptr;
  }
  const int flags = forOutput ? (O_WRONLY | O_CREAT | O_CLOEXEC)
                              : (O_RDONLY | O_CLOEXEC);
  int fd;
  // Opening a named pipe waits for its other end; a stop signal ends that
  // wait as it ends a read.
  for (;;) {
    fd = ::open(location.diskPath.c_str(), flags, 0666);
    if (fd != -1 || errno != EINTR) break;
    stopIfSignalled();
  }
  if (fd == -1) {
    *failure = failureForOpenError(errno, forOutput);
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

}  // namespace

FailureCode failureForOpenError(int error, bool forOutput) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
      // The last component was found a moment ago, so a missing piece is a
      // directory (or the file vanished in between, reported alike).
      return forOutput ? FailureCode::PathNotFound : FailureCode::FileNotFound;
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

DiskLocation locateOnDisk(const Text& path) {
  DiskLocation location;
  const std::vector<Text> components = componentsOf(path);
  Text onDisk;  // "" stands for the root
  for (std::size_t i = 0; i < components.size(); ++i) {
    const bool isLast = i + 1 == components.size();
    Text candidate = onDisk + "/" + components[i];
    struct stat status {};
    int result = ::stat(candidate.c_str(), &status);
    if (result == -1 && errno == ENOENT) {
      int listingError = 0;
      if (auto match = findIgnoringCase(onDisk.empty() ? "/" : onDisk,
                                        components[i], &listingError)) {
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
  return openLocated(path, false, failure);
}

std::unique_ptr<DiskFile> PosixFileSystem::openOrCreate(const Text& path,
                                                        FailureCode* failure) {
  return openLocated(path, true, failure);
}

bool PosixFileSystem::remove(const Text& path) {
  const DiskLocation location = locateOnDisk(path);
  if (!location.ok || !location.exists) return false;
  struct stat status {};
  if (::lstat(location.diskPath.c_str(), &status) == -1 ||
      S_ISDIR(status.st_mode)) {
    return false;
  }
  return ::unlink(location.diskPath.c_str()) == 0;
}

}  // namespace bbs
