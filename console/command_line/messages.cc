#include "console/command_line/messages.h"

#include <cerrno>
#include <cstring>

#include "console/files/file_names.h"
#include "console/program/program_main.h"
#include "console/program/standard_streams.h"

namespace bbs {

bool writeWhole(std::FILE* stream, const std::string& bytes) {
  if (standardDescriptorWasClosed(::fileno(stream))) {
    // It holds /dev/null, which takes every byte and hands none on.
    errno = EBADF;
    return false;
  }
  errno = 0;
  // On a Windows console as its characters (standard_streams.h).
  return writeStandardText(stream, bytes) && std::ferror(stream) == 0;
}

bool sayOnErrors(const char* programName, const std::string& text) {
  return writeWhole(stderr, shownOnOneLine(std::string(programName) + ": " + text) + "\n");
}

std::string writeFailureCause() { return std::strerror(errno != 0 ? errno : ENOSPC); }

std::string countOf(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace bbs
