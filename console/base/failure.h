// Failure codes, their messages, and the way a failing operation stops the
// program.  No operation returns an error: it calls raiseFailure, which
// unwinds to the one place at the top of the program (runProgram) that
// prints the failure report, closes every channel and ends with exit code 0.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>

namespace bbs {

/// Where an operation was called from; every operation that can fail takes
/// one as its last argument, defaulted to its caller's position.
#if defined(__cpp_lib_source_location)
using CallSite = std::source_location;
#else
/// The same for a standard library without std::source_location (clang 14
/// over GCC 12's library, which the fuzzing build uses): the compiler's
/// builtins give the caller's position just as current() does there.
class CallSite {
 public:
  static constexpr CallSite current(const char* file = __builtin_FILE(),
                                    const char* function = __builtin_FUNCTION(),
                                    std::uint_least32_t line = __builtin_LINE(),
                                    std::uint_least32_t column = __builtin_COLUMN()) noexcept {
    CallSite site;
    site.file_ = file;
    site.function_ = function;
    site.line_ = line;
    site.column_ = column;
    return site;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }
  constexpr std::uint_least32_t column() const noexcept { return column_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  std::uint_least32_t line_ = 0;
  std::uint_least32_t column_ = 0;
};
#endif

/// The failures that the operations of this system can raise.
enum class FailureCode : int {
  IllegalFunctionCall = 5,
  OutOfMemory = 7,
  OutOfStringSpace = 14,
  BadFileNameOrNumber = 52,
  FileNotFound = 53,
  BadFileMode = 54,
  FileAlreadyOpen = 55,
  DiskFull = 61,
  InputPastEndOfFile = 62,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  PathFileAccessError = 75,
  PathNotFound = 76,
};

/// The fixed message of a failure code; "Unprintable error" for a code
/// without one.
const char* failureMessage(int code);

/// The four hexadecimal digits, a colon and four more that the report shows
/// for a call site: the same for the same site in every run, different for
/// different sites.
std::string callSiteAddress(const CallSite& site);

/// Thrown by raiseFailure; caught only by runProgram.
struct Failure {
  FailureCode code;
  std::string address;
  /// The file the failure concerns, as a run from the command line names it
  /// in its message; empty when it concerns none.
  std::string file = {};
  /// What a run from the command line says instead of the message and the
  /// file, in plain words; empty when the message says enough.
  std::string explanation = {};
};

/// Stops the failing operation and ends the program with the failure report.
[[noreturn]] void raiseFailure(FailureCode code, const CallSite& site = CallSite::current());

/// raiseFileFailure with the words a run from the command line says
/// instead of the message (Failure::explanation).
[[noreturn]] void raiseExplainedFailure(FailureCode code, const std::string& file,
                                        const std::string& explanation,
                                        const CallSite& site = CallSite::current());

/// raiseFailure for a failure that concerns one file.
[[noreturn]] void raiseFileFailure(FailureCode code, const std::string& file,
                                   const CallSite& site = CallSite::current());

}  // namespace bbs
