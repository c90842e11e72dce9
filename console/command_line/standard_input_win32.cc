#include "console/command_line/standard_input_win32.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include "console/base/cp437.h"
#include "console/base/ends.h"
#include "console/base/stop_signals.h"
#include "console/base/stop_signals_win32.h"

namespace bbs {

/// The file and what the reading thread reports: the thread writes only
/// while the file is open, under the lock, so that a stop can close the
/// file while the thread still waits on the keyboard.
struct StandardInputFile::Shared {
  std::mutex lock;
  std::unique_ptr<DiskFile> file;  // null once closed
  HANDLE done = nullptr;           // set when the thread has finished
  int result = 0;                  // 0, or the errno of the failure
  std::atomic<long> replaced{0};

  ~Shared() {
    if (done != nullptr) CloseHandle(done);
  }

  /// Writes the bytes to the file; false when they could not all be
  /// written or the file has been closed.
  bool write(const char* data, std::size_t size) {
    const std::lock_guard<std::mutex> held(lock);
    FailureCode failure;
    return file != nullptr && file->write(data, size, &failure);
  }
};

namespace {

/// Where a typed line holds a character 0x1A (Ctrl-Z) at its start: the end
/// of typed input.
constexpr char16_t kCtrlZ = 0x1A;

/// The standard input handle when it is a console; null otherwise.
HANDLE consoleInput() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) {
    return nullptr;
  }
  return input;
}

/// Copies the console's lines until one starts with Ctrl-Z or the console
/// ends; the errno of a failure, 0 otherwise.
int copyConsoleLines(HANDLE input, StandardInputFile::Shared& shared) {
  std::vector<wchar_t> buffer(4096);
  bool atLineStart = true;
  for (;;) {
    DWORD got = 0;
    SetLastError(ERROR_SUCCESS);
    const bool read =
        ReadConsoleW(input, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr);
    // A read cut short by Ctrl-C: the stop is the waiting thread's to see,
    // and this one reads on until the process ends.
    if (GetLastError() == ERROR_OPERATION_ABORTED) continue;
    if (!read) return EIO;
    if (got == 0) return 0;
    const std::u16string typed(buffer.data(), buffer.data() + got);
    if (atLineStart && typed.front() == kCtrlZ) return 0;
    long replaced = 0;
    const std::string bytes = typedBytes(typed, replaced);
    shared.replaced += replaced;
    if (!shared.write(bytes.data(), bytes.size())) return ENOSPC;
    // A line longer than the buffer comes in pieces.
    atLineStart = typed.back() == u'\n';
  }
}

/// Copies a pipe, a file or NUL byte for byte to its end; the errno of a
/// failure, 0 otherwise.
int copyBytes(HANDLE input, StandardInputFile::Shared& shared) {
  // No standard input at all is none to be read, never an empty listing.
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return EBADF;
  std::vector<char> block(64 * 1024);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(input, block.data(), static_cast<DWORD>(block.size()), &got, nullptr)) {
      // The writer of a pipe has gone: that is its end.
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
      return EIO;
    }
    if (got == 0) return 0;
    if (!shared.write(block.data(), got)) return ENOSPC;
  }
}

}  // namespace

std::string typedBytes(const std::u16string& typed, long& replaced) {
  std::string bytes;
  bytes.reserve(typed.size());
  for (std::size_t i = 0; i < typed.size(); ++i) {
    char32_t character = typed[i];
    if (character >= 0xD800 && character < 0xDC00 && i + 1 < typed.size() &&
        typed[i + 1] >= 0xDC00 && typed[i + 1] < 0xE000) {
      character = 0x10000 + ((character - 0xD800) << 10) + (typed[++i] - 0xDC00);
    }
    const int code = character < 32 ? static_cast<int>(character) : unicodeToCp437(character);
    if (code < 0) {
      bytes += '?';
      ++replaced;
    } else {
      bytes += static_cast<char>(code);
    }
  }
  return bytes;
}

StandardInputFile::StandardInputFile(std::unique_ptr<DiskFile> file)
    : shared_(std::make_shared<Shared>()) {
  shared_->file = std::move(file);
}

StandardInputFile::~StandardInputFile() { close(); }

bool StandardInputFile::isOpen() const { return shared_->file != nullptr; }

long StandardInputFile::replacedCharacters() const { return shared_->replaced.load(); }

void StandardInputFile::close() {
  const std::lock_guard<std::mutex> held(shared_->lock);
  shared_->file.reset();
}

bool StandardInputFile::copyStandardInput() {
  if (!isOpen()) {
    errno = EBADF;
    return false;
  }
  shared_->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (shared_->done == nullptr) {
    errno = ENOMEM;
    return false;
  }
  const HANDLE console = consoleInput();
  DWORD mode = 0;
  if (console != nullptr) {
    GetConsoleMode(console, &mode);
    // The console's own line editing and echo; Ctrl-C as the stop it is
    // on the command line, never a character of the listing.
    SetConsoleMode(console, (mode & ~ENABLE_VIRTUAL_TERMINAL_INPUT) | ENABLE_LINE_INPUT |
                                ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
  }
  std::thread reader([shared = shared_, console] {
    shared->result = console != nullptr ? copyConsoleLines(console, *shared)
                                        : copyBytes(GetStdHandle(STD_INPUT_HANDLE), *shared);
    SetEvent(shared->done);
  });
  bool stopped = false;
  try {
    waitForHandle(shared_->done, -1);
  } catch (const EndRequest&) {
    stopped = true;
  }
  if (console != nullptr) SetConsoleMode(console, mode);
  if (stopped) {
    // The thread may wait on the keyboard for good: it is left to the end
    // of the process, and the file closed under it, so that it goes.
    reader.detach();
    close();
    errno = EINTR;
    return false;
  }
  reader.join();
  if (shared_->result != 0) {
    errno = shared_->result;
    return false;
  }
  if (stopSignalNoted() != 0) {
    errno = EINTR;
    return false;
  }
  return true;
}

}  // namespace bbs
