// The command line's own lines on standard output and standard error:
// written whole, on one line, and reported when they could not be.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace bbs {

/// Writes all the bytes to the stream and flushes it; false when any of
/// it could not be written (a full disk, a closed pipe, a stream that was
/// closed when the program started), errno saying why.
bool writeWhole(std::FILE* stream, const std::string& bytes);

/// A line "catform: ..." on standard error, on one line whatever names it
/// holds (shownOnOneLine); false when it could not be written.
bool sayOnErrors(const char* programName, const std::string& text);

/// What a failed write to standard output is reported with: the cause,
/// "No space left on device" when the system gives none.
std::string writeFailureCause();

/// "1 line", "152 lines".
std::string countOf(std::uint64_t n, const char* one, const char* many);

}  // namespace bbs
