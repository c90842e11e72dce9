#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "console/files/gathered_writes.h"
#include "console/files/read_ahead.h"
#include "console/files/windows_file_system.h"

namespace bbs {
namespace {

class WindowsDiskFile : public DiskFile {
 public:
  /// With `gathered`, what is written is gathered into large writes: for a
  /// file that no one reads before it is closed.
  explicit WindowsDiskFile(HANDLE handle, bool gathered = false)
      : handle_(handle), gathered_(gathered) {}
  ~WindowsDiskFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    if (copy_ != INVALID_HANDLE_VALUE) CloseHandle(copy_);
  }

  long read(char* buffer, std::size_t size, FailureCode* failure) override {
    // A file on disk is read ahead in large blocks; a pipe or a console is
    // read as asked, so that nothing is taken from it before it is wanted.
    // Asked once, not at every read: the handle stays the same file.
    if (onDisk_ < 0) onDisk_ = GetFileType(handle_) == FILE_TYPE_DISK ? 1 : 0;
    if (copy_ == INVALID_HANDLE_VALUE && onDisk_ == 1) {
      return ahead_.read(buffer, size, [&](char* block, std::size_t blockSize) {
        return readHandle(block, blockSize, failure);
      });
    }
    return readHandle(buffer, size, failure);
  }

  bool write(const char* data, std::size_t size, FailureCode* failure) override {
    if (!gathered_) return writeAll(handle_, data, size, failure);
    return gather_.write(
        data, size, failure,
        [&](const char* piece, std::size_t pieceSize, FailureCode* refused) {
          return writeAll(handle_, piece, pieceSize, refused);
        },
        [&](std::uint64_t offset, FailureCode* refused) { return cutBack(offset, refused); });
  }

  bool flush(FailureCode* failure) override {
    return handle_ == INVALID_HANDLE_VALUE || flushGathered(failure);
  }

  bool truncate(FailureCode* failure) override {
    // Bytes gathered and not yet written would be cut with the file.
    gather_.forget();
    // Devices such as NUL cannot be cut, and an empty file needs no cut.
    LARGE_INTEGER length{};
    const bool isDisk = GetFileType(handle_) == FILE_TYPE_DISK;
    if (isDisk && GetFileSizeEx(handle_, &length) && length.QuadPart > 0) {
      LARGE_INTEGER start{};
      if (!SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_)) {
        *failure = failureForWindowsTransferError(GetLastError());
        return false;
      }
    }
    if (isDisk) {
      LARGE_INTEGER start{};
      SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN);
    }
    return true;
  }

  bool close(FailureCode* failure) override {
    const bool flushed = handle_ == INVALID_HANDLE_VALUE || flushGathered(failure);
    if (copy_ != INVALID_HANDLE_VALUE) CloseHandle(copy_);
    copy_ = INVALID_HANDLE_VALUE;
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) {
      *failure = failureForWindowsTransferError(GetLastError());
      return false;
    }
    return flushed;
  }

  bool keepForRereading(FailureCode* failure) override {
    if (copy_ != INVALID_HANDLE_VALUE || GetFileType(handle_) == FILE_TYPE_DISK) return true;
    // A pipe or a console is copied as it is read to a file of the
    // system's temporary folder that goes when it is closed, however the
    // run ends.
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"lst", 0, name) == 0) {
      *failure = FailureCode::PathFileAccessError;
      return false;
    }
    copy_ = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (copy_ == INVALID_HANDLE_VALUE) {
      *failure = failureForWindowsOpenError(GetLastError(), true);
      DeleteFileW(name);
      return false;
    }
    return true;
  }

  bool rewind(FailureCode* failure) override {
    ahead_.forget();
    if (copy_ != INVALID_HANDLE_VALUE) {
      // From now on the copy is the file: what was read so far, no more.
      CloseHandle(handle_);
      handle_ = copy_;
      copy_ = INVALID_HANDLE_VALUE;
      onDisk_ = 1;
    }
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN)) {
      *failure = failureForWindowsTransferError(GetLastError());
      return false;
    }
    return true;
  }

 protected:
  /// The open handle; INVALID_HANDLE_VALUE once closed.
  HANDLE handle() const { return handle_; }

  /// Writes out what is gathered; false with the failure as write() says.
  bool flushGathered(FailureCode* failure) {
    return gather_.flush(
        failure,
        [&](const char* data, std::size_t size, FailureCode* refused) {
          return writeAll(handle_, data, size, refused);
        },
        [&](std::uint64_t offset, FailureCode* refused) { return cutBack(offset, refused); });
  }

  /// Forgets what is gathered, for a file that is dropped.
  void dropGathered() { gather_.drop(); }

 private:
  /// Reads up to size bytes from the handle, as read() promises.
  long readHandle(char* buffer, std::size_t size, FailureCode* failure) {
    DWORD got = 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(size), &got, nullptr)) {
      const DWORD error = GetLastError();
      // The writer of a pipe has gone: that is its end.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
      *failure = failureForWindowsTransferError(error);
      return -1;
    }
    if (copy_ != INVALID_HANDLE_VALUE && !writeAll(copy_, buffer, got, failure)) return -1;
    return static_cast<long>(got);
  }

  /// Writes all size bytes to the handle; false with the failure when the
  /// disk took fewer.
  static bool writeAll(HANDLE handle, const char* data, std::size_t size, FailureCode* failure) {
    while (size > 0) {
      DWORD wrote = 0;
      if (!WriteFile(handle, data, static_cast<DWORD>(size), &wrote, nullptr)) {
        *failure = failureForWindowsTransferError(GetLastError());
        return false;
      }
      if (wrote == 0) {
        *failure = FailureCode::DiskFull;
        return false;
      }
      data += wrote;
      size -= wrote;
    }
    return true;
  }

  /// Cuts the file to the offset and goes there; false with the failure.
  bool cutBack(std::uint64_t offset, FailureCode* failure) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_)) {
      *failure = failureForWindowsTransferError(GetLastError());
      return false;
    }
    return true;
  }

  HANDLE handle_;
  bool gathered_;                       // writes go through gather_
  HANDLE copy_ = INVALID_HANDLE_VALUE;  // the copy of what was read, for rereading
  ReadAhead ahead_;                     // a file on disk's bytes read ahead
  GatheredWrites gather_;               // the writes of a file written in large blocks
  int onDisk_ = -1;                     // the handle is a file on disk: 1, 0, -1 not yet asked
};

/// A new file beside the file it will replace; its close flushes it and
/// moves it over the name in one step.  Dropped without a close, it is
/// deleted.
class WindowsReplacementFile : public WindowsDiskFile {
 public:
  WindowsReplacementFile(HANDLE handle, std::wstring newPath, std::wstring finalPath,
                         bool replacesEarlier)
      : WindowsDiskFile(handle, true),
        newPath_(std::move(newPath)),
        finalPath_(std::move(finalPath)),
        replacesEarlier_(replacesEarlier) {}
  ~WindowsReplacementFile() override {
    if (!done_) abandon();
  }

  bool close(FailureCode* failure) override {
    return closeUnplaced(failure) && putInPlace(failure);
  }

  bool closeUnplaced(FailureCode* failure) override {
    bool ok = flushGathered(failure);
    if (ok && !FlushFileBuffers(handle())) {
      *failure = failureForWindowsTransferError(GetLastError());
      ok = false;
    }
    ok = WindowsDiskFile::close(failure) && ok;
    if (!ok) {
      done_ = true;
      DeleteFileW(newPath_.c_str());
    }
    return ok;
  }

  bool putInPlace(FailureCode* failure) override {
    done_ = true;
    if (!MoveFileExW(newPath_.c_str(), finalPath_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      *failure = failureForWindowsOpenError(GetLastError(), true);
      DeleteFileW(newPath_.c_str());
      return false;
    }
    return true;
  }

  void abandon() override {
    done_ = true;
    // The plain close, never this file's own, which would put it in place.
    FailureCode ignored;
    dropGathered();
    if (handle() != INVALID_HANDLE_VALUE) WindowsDiskFile::close(&ignored);
    DeleteFileW(newPath_.c_str());
  }

  bool replacesEarlierFile() const override { return replacesEarlier_; }

 private:
  std::wstring newPath_;
  std::wstring finalPath_;
  bool replacesEarlier_;  // a file of the final name stood at the creation
  bool done_ = false;
};

/// The beginning and end of every replacement's name: ".~", the name it
/// will replace, ".", the process id, ".", six hexadecimal digits, ".new";
/// no operator's file bears such a name.
constexpr wchar_t kReplacementStart[] = L".~";
constexpr wchar_t kReplacementEnd[] = L".new";

/// The process id in a replacement's name; 0 when the name is not one.
unsigned long replacementOwner(const std::wstring& name) {
  const std::wstring start = kReplacementStart;
  const std::wstring end = kReplacementEnd;
  if (name.size() < start.size() + end.size() + 9 || name.compare(0, start.size(), start) != 0 ||
      name.compare(name.size() - end.size(), end.size(), end) != 0) {
    return 0;
  }
  std::wstring rest = name.substr(0, name.size() - end.size());
  if (rest[rest.size() - 7] != L'.') return 0;
  for (std::size_t i = rest.size() - 6; i < rest.size(); ++i) {
    if (!iswxdigit(rest[i])) return 0;
  }
  rest.resize(rest.size() - 7);
  const std::size_t dot = rest.rfind(L'.');
  if (dot == std::wstring::npos || dot < start.size() || dot + 1 == rest.size() ||
      rest.size() - dot > 11) {
    return 0;
  }
  unsigned long owner = 0;
  for (std::size_t i = dot + 1; i < rest.size(); ++i) {
    if (rest[i] < L'0' || rest[i] > L'9') return 0;
    owner = owner * 10 + static_cast<unsigned long>(rest[i] - L'0');
  }
  return owner;
}

/// True while a process of that id runs.
bool processRuns(unsigned long processId) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

std::wstring wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

/// Whether the attributes are those of a link or other reparse point.
bool isLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

/// Whether the attributes are those of a folder, a link or another reparse
/// point: nothing that a file made anew may take the place of.
bool isFolderOrLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0;
}

/// How a file is opened for reading: through a link, or never through one.
enum class Opening { Read, ReadNoFollow };

/// Opens the existing file for reading; null with the failure.
std::unique_ptr<DiskFile> openFile(const std::u16string& path, Opening opening,
                                   FailureCode* failure) {
  const std::wstring name = wide(path);
  // A directory's name opens nothing without FILE_FLAG_BACKUP_SEMANTICS, and
  // is refused as access denied: "Path/File access error".  For reading
  // back a file of the program's own, the name itself is opened, never
  // what a link names, and a link is refused.
  const bool noFollow = opening == Opening::ReadNoFollow;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  // A listing is read whoever else holds it open, as it would be on Unix:
  // an editor or a board program that keeps it open, even for writing,
  // does not stop the conversion.  The program's own files read back are
  // shared for reading only, so that no one writes them under it.
  const DWORD readSharing = opening == Opening::Read
                                ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                                : FILE_SHARE_READ;
  const HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_READ, readSharing, nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *failure = failureForWindowsOpenError(GetLastError(), false);
    return nullptr;
  }
  if (noFollow) {
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(handle, &information) && isLink(information.dwFileAttributes)) {
      CloseHandle(handle);
      *failure = FailureCode::PathFileAccessError;
      return nullptr;
    }
  }
  return std::make_unique<WindowsDiskFile>(handle);
}

/// The volume and file index of an existing file, links followed.
bool identityOf(const std::u16string& path, BY_HANDLE_FILE_INFORMATION& information) {
  const std::wstring name = wide(path);
  const HANDLE handle =
      CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(handle, &information) != FALSE;
  CloseHandle(handle);
  return known;
}

/// A folder held through a named mutex of the system made from the
/// folder's volume and file index: no file is made for it, and Windows
/// lets it go when the process ends, however it ends.
class WindowsFolderLock : public FolderLock {
 public:
  explicit WindowsFolderLock(HANDLE mutex) : mutex_(mutex) {}
  ~WindowsFolderLock() override {
    if (mutex_ != nullptr) {
      ReleaseMutex(mutex_);
      CloseHandle(mutex_);
    }
  }

 private:
  HANDLE mutex_;  // null: nothing held
};

/// Creates the file for writing, never an existing one and never through a
/// link (CREATE_NEW); INVALID_HANDLE_VALUE with the failure set otherwise, a
/// name taken meanwhile being a "Path/File access error".
HANDLE createNewFile(const std::wstring& name, FailureCode* failure) {
  const HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    *failure = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
                   ? FailureCode::PathFileAccessError
                   : failureForWindowsOpenError(error, true);
  }
  return handle;
}

}  // namespace

Text WindowsFileSystem::currentDirectory() {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return current_ = "/";
    if (length < buffer.size()) {
      current_ = directoryForNames(std::u16string(buffer.data(), buffer.data() + length));
      return current_;
    }
    buffer.resize(length + 1);
  }
}

std::unique_ptr<DiskFile> WindowsFileSystem::openExisting(const Text& path, FailureCode* failure) {
  return openFile(windowsPath(path, current_, utf8Names_), Opening::Read, failure);
}

std::unique_ptr<DiskFile> WindowsFileSystem::openExistingNoFollow(const Text& path,
                                                                  FailureCode* failure) {
  return openFile(windowsPath(path, current_, utf8Names_), Opening::ReadNoFollow, failure);
}

std::unique_ptr<DiskFile> WindowsFileSystem::createAfresh(const Text& path, FailureCode* failure) {
  const std::wstring name = wide(windowsPath(path, current_, utf8Names_));
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // Only a file of its own goes: a folder or a link is refused, and a
    // read-only file or one open in another program is kept, refused as
    // opening it for writing would be.
    if (isFolderOrLink(attributes) || (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      *failure = FailureCode::PathFileAccessError;
      return nullptr;
    }
    if (!DeleteFileW(name.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
      *failure = failureForWindowsOpenError(GetLastError(), true);
      return nullptr;
    }
  }
  // CREATE_NEW: a name that appeared since the removal is refused rather
  // than written through.  A work file is read back only once it is
  // closed: written in large blocks.
  const HANDLE handle = createNewFile(name, failure);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<WindowsDiskFile>(handle, true);
}

bool WindowsFileSystem::mayReplace(const Text& path, FailureCode* failure) {
  const std::wstring name = wide(windowsPath(path, current_, utf8Names_));
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // Only a file of its own is replaced: a folder, a link or a read-only
    // file is refused.
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                       FILE_ATTRIBUTE_READONLY)) != 0) {
      *failure = FailureCode::PathFileAccessError;
      return false;
    }
    // A device or a pipe is no disk file; asked without waiting on it.
    const HANDLE probe =
        CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      const bool isDisk = GetFileType(probe) == FILE_TYPE_DISK;
      CloseHandle(probe);
      if (!isDisk) {
        *failure = FailureCode::PathFileAccessError;
        return false;
      }
    }
    // Open in another program against writers: refused as opening it for
    // writing would be.
    const HANDLE writer = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (writer == INVALID_HANDLE_VALUE) {
      *failure = failureForWindowsOpenError(GetLastError(), true);
      return false;
    }
    CloseHandle(writer);
  }
  return true;
}

std::unique_ptr<DiskFile> WindowsFileSystem::createReplacement(const Text& path,
                                                               FailureCode* failure) {
  if (!mayReplace(path, failure)) return nullptr;
  const std::wstring name = wide(windowsPath(path, current_, utf8Names_));
  const std::size_t slash = name.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"" : name.substr(0, slash + 1);
  const std::wstring component = slash == std::wstring::npos ? name : name.substr(slash + 1);
  wchar_t tail[32];
  swprintf(tail, sizeof tail / sizeof tail[0], L".%lu.%06lx",
           static_cast<unsigned long>(GetCurrentProcessId()),
           static_cast<unsigned long>((GetTickCount() * 2654435761u) & 0xffffff));
  const std::wstring newPath =
      folder + kReplacementStart + component.substr(0, 200) + tail + kReplacementEnd;
  // CREATE_NEW: never an existing file, never through a link.
  const bool replacesEarlier = GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
  const HANDLE handle = createNewFile(newPath, failure);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<WindowsReplacementFile>(handle, newPath, name, replacesEarlier);
}

std::unique_ptr<DiskFile> WindowsFileSystem::createNameless(const Text& folder, Text* path) {
  const Text named = folder + "/BBS-STDIN-" + std::to_string(GetCurrentProcessId()) + ".TMP";
  const std::wstring name = wide(windowsPath(named, current_, utf8Names_));
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (isFolderOrLink(attributes)) {
    errno = EACCES;
    return nullptr;
  }
  // What an earlier process of the same number left there.
  if (attributes != INVALID_FILE_ATTRIBUTES) DeleteFileW(name.c_str());
  // The channels open it again by its name while this handle holds it, so
  // they are let in to read; it goes when the last handle closes.
  const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    errno = error == ERROR_DISK_FULL ? ENOSPC : error == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
    return nullptr;
  }
  *path = named;
  return std::make_unique<WindowsDiskFile>(handle);
}

std::unique_ptr<CommitNote> WindowsFileSystem::noteCommit(const std::vector<ReplacementPaths>&) {
  return std::make_unique<CommitNote>();
}

std::vector<Text> WindowsFileSystem::removeLeftovers(const Text& directory) {
  std::wstring folder = wide(windowsPath(directory, current_, utf8Names_));
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + L".~*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  std::vector<std::wstring> leftovers;
  do {
    const unsigned long owner = replacementOwner(found.cFileName);
    const bool plainFile =
        (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    if (owner != 0 && plainFile && owner != GetCurrentProcessId() && !processRuns(owner)) {
      leftovers.push_back(folder + found.cFileName);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  for (const std::wstring& leftover : leftovers) DeleteFileW(leftover.c_str());
  return {};
}

Text WindowsFileSystem::folderIdentity(const Text& directory) {
  BY_HANDLE_FILE_INFORMATION folder;
  if (!identityOf(windowsPath(directory, current_, utf8Names_), folder)) return directory;
  char identity[40];
  std::snprintf(identity, sizeof identity, "%08lx-%08lx%08lx",
                static_cast<unsigned long>(folder.dwVolumeSerialNumber),
                static_cast<unsigned long>(folder.nFileIndexHigh),
                static_cast<unsigned long>(folder.nFileIndexLow));
  return identity;
}

bool WindowsFileSystem::sameFile(const Text& first, const Text& second) {
  BY_HANDLE_FILE_INFORMATION one;
  BY_HANDLE_FILE_INFORMATION other;
  return identityOf(windowsPath(first, current_, utf8Names_), one) &&
         identityOf(windowsPath(second, current_, utf8Names_), other) &&
         one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

std::unique_ptr<FolderLock> WindowsFileSystem::lockFolder(const Text& directory,
                                                          FailureCode* failure) {
  BY_HANDLE_FILE_INFORMATION folder;
  if (!identityOf(windowsPath(directory, current_, utf8Names_), folder)) {
    return std::make_unique<WindowsFolderLock>(nullptr);
  }
  wchar_t name[96];
  swprintf(name, sizeof name / sizeof name[0], L"Global\\bbs-listing-tools-folder-%08lx-%08lx%08lx",
           static_cast<unsigned long>(folder.dwVolumeSerialNumber),
           static_cast<unsigned long>(folder.nFileIndexHigh),
           static_cast<unsigned long>(folder.nFileIndexLow));
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) return std::make_unique<WindowsFolderLock>(nullptr);
  const DWORD taken = WaitForSingleObject(mutex, 0);
  // An abandoned mutex was held by a process that has ended: it is ours now.
  if (taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED) {
    return std::make_unique<WindowsFolderLock>(mutex);
  }
  CloseHandle(mutex);
  *failure = FailureCode::PermissionDenied;
  return nullptr;
}

bool WindowsFileSystem::remove(const Text& path) {
  const std::wstring name = wide(windowsPath(path, current_, utf8Names_));
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  return DeleteFileW(name.c_str()) != FALSE;
}

bool WindowsFileSystem::isFolder(const Text& path) {
  std::error_code error;
  return std::filesystem::is_directory(wide(windowsPath(path, current_, true)), error);
}

std::uint64_t WindowsFileSystem::regularFileSize(const Text& path) {
  std::error_code error;
  const std::filesystem::path file = wide(windowsPath(path, current_, true));
  if (!std::filesystem::is_regular_file(file, error)) return 0;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  return error ? 0 : static_cast<std::uint64_t>(size);
}

}  // namespace bbs
