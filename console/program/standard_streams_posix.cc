/*
 * Arguments and output bytes pass through unconverted.
 */
#include "console/program/standard_streams.h"

#include <unistd.h>

namespace bbs {

std::vector<std::string> commandArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

void prepareStandardStreams() {}

bool isConsoleStream(std::FILE* stream) { return ::isatty(::fileno(stream)) != 0; }

bool writeStandardText(std::FILE* stream, std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  // The flush stands first so that it runs even after a short write; success needs both.
  return std::fflush(stream) == 0 && written;
}

}  // namespace bbs
