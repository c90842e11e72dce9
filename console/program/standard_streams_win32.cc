/*
 * Keeps program text in UTF-8 while the Windows console and command line work in UTF-16. Arguments
 * are narrowed from the wide command line, and console output is widened; output to a file or pipe
 * stays the bytes given.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "console/program/standard_streams.h"

namespace bbs {
namespace {

/// The stream's handle when it is a console; null otherwise.
HANDLE consoleOf(std::FILE* stream) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console, which tells one from a file, pipe or NUL.
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
  return handle;
}

/// The UTF-16 form of UTF-8 text; a malformed byte becomes U+FFFD.
std::wstring wideText(std::string_view text) {
  // MultiByteToWideChar rejects a length of zero, so empty text never reaches it.
  if (text.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

/// The UTF-8 form of UTF-16 text.
std::string narrowText(const wchar_t* text) {
  // A length of -1 reads up to the NUL and counts it: "ab" gives 3, and dropping the NUL leaves 2.
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // 0 is a failed conversion and 1 an empty text; both give an empty string.
  if (length <= 1) return {};
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
  narrow.pop_back();  // the terminating NUL
  return narrow;
}

}  // namespace

std::vector<std::string> commandArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) {
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
  }
  for (int i = 1; i < count; ++i) arguments.push_back(narrowText(wide[i]));
  LocalFree(wide);
  return arguments;
}

void prepareStandardStreams() {
  // In text mode the C library would write each "\n" as CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool isConsoleStream(std::FILE* stream) { return consoleOf(stream) != nullptr; }

bool writeStandardText(std::FILE* stream, std::string_view text) {
  const HANDLE console = consoleOf(stream);
  if (console == nullptr) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
  }
  // What the C library holds goes first, then the text, bypassing it.
  std::fflush(stream);
  const std::wstring wide = wideText(text);
  std::size_t done = 0;
  // A call may take only part of the text, so the rest is offered again; a call that takes nothing
  // ends the loop as a failure.
  while (done < wide.size()) {
    DWORD wrote = 0;
    if (!WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(wide.size() - done), &wrote,
                       nullptr) ||
        wrote == 0) {
      return false;
    }
    done += wrote;
  }
  return true;
}

}  // namespace bbs
