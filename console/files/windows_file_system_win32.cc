#include <windows.h>

#include <vector>

#include "console/files/windows_file_system.h"

namespace bbs {
namespace {

class WindowsDiskFile : public DiskFile {
 public:
  explicit WindowsDiskFile(HANDLE handle) : handle_(handle) {}
  ~WindowsDiskFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  long read(char* buffer, std::size_t size, FailureCode* failure) override {
    DWORD got = 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(size), &got, nullptr)) {
      const DWORD error = GetLastError();
      // The writer of a pipe has gone: that is its end.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
      *failure = failureForWindowsTransferError(error);
      return -1;
    }
    return static_cast<long>(got);
  }

  bool write(const char* data, std::size_t size, FailureCode* failure) override {
    while (size > 0) {
      DWORD wrote = 0;
      if (!WriteFile(handle_, data, static_cast<DWORD>(size), &wrote, nullptr)) {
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

  bool truncate(FailureCode* failure) override {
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
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) {
      *failure = failureForWindowsTransferError(GetLastError());
      return false;
    }
    return true;
  }

 private:
  HANDLE handle_;
};

std::wstring wide(const std::u16string& text) {
  return std::wstring(text.begin(), text.end());
}

std::unique_ptr<DiskFile> openFile(const std::u16string& path, bool forOutput,
                                   FailureCode* failure) {
  const std::wstring name = wide(path);
  // A directory's name opens nothing without FILE_FLAG_BACKUP_SEMANTICS, and
  // is refused as access denied: "Path/File access error".
  const HANDLE handle =
      forOutput ? CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr)
                : CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *failure = failureForWindowsOpenError(GetLastError(), forOutput);
    return nullptr;
  }
  return std::make_unique<WindowsDiskFile>(handle);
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

std::unique_ptr<DiskFile> WindowsFileSystem::openExisting(const Text& path,
                                                          FailureCode* failure) {
  return openFile(windowsPath(path, current_), false, failure);
}

std::unique_ptr<DiskFile> WindowsFileSystem::openOrCreate(const Text& path,
                                                          FailureCode* failure) {
  return openFile(windowsPath(path, current_), true, failure);
}

bool WindowsFileSystem::remove(const Text& path) {
  const std::wstring name = wide(windowsPath(path, current_));
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  return DeleteFileW(name.c_str()) != FALSE;
}

}  // namespace bbs
