#include "tests/support/sanitizer_report.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/shell_quote.h"

namespace bbs::testing {

namespace fs = std::filesystem;

namespace {

#ifdef BBS_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

/// The folder beside the built programs that keeps the reports.
fs::path reportFolder() { return fs::path(PROGRAM_DIR).parent_path() / "sanitizer-reports"; }

/// The test's own value of the variable followed by ours, which wins: the
/// sanitizers read the options left to right.
std::string joined(const char* variable, const std::string& ours) {
  const char* inherited = std::getenv(variable);
  // An unset or empty variable adds no leading ":"; an inherited "a=1" gives "a=1:" followed by
  // ours.
  if (inherited == nullptr || *inherited == '\0') return ours;
  return std::string(inherited) + ":" + ours;
}

/// The value in the quotes the sanitizers' option parser reads, which
/// otherwise ends a value at a blank: double ones, or single ones for a
/// value that holds a double one.
std::string sanitizerQuoted(const std::string& value) {
  const char quote = value.find('"') == std::string::npos ? '"' : '\'';
  return quote + value + quote;
}

}  // namespace

SanitizerReports::SanitizerReports(const std::string& program) : program_(program) {
  if (!kSanitized) return;
  static std::atomic<int> runs{0};
  std::error_code ignored;
  fs::create_directories(reportFolder(), ignored);
  // The process id separates test processes and the counter separates runs within one, as in
  // "catform-4711-2".
  base_ =
      (reportFolder() / (program + "-" + std::to_string(::getpid()) + "-" + std::to_string(++runs)))
          .string();
}

std::vector<std::string> SanitizerReports::settings() const {
  if (!kSanitized) return {};
  const std::string common =
      "halt_on_error=1:abort_on_error=0:exitcode=" + std::to_string(kSanitizerExitCode) +
      ":log_path=" + sanitizerQuoted(base_);
  return {"ASAN_OPTIONS=" + joined("ASAN_OPTIONS", common),
          "UBSAN_OPTIONS=" + joined("UBSAN_OPTIONS", common + ":print_stacktrace=1")};
}

std::string SanitizerReports::shellPrefix() const {
  std::string prefix;
  for (const auto& setting : settings()) {
    prefix += shellQuoted(setting) + " ";
  }
  return prefix.empty() ? prefix : "env " + prefix;
}

void SanitizerReports::check() const {
  if (!kSanitized) return;
  std::error_code missing;
  // The sanitizers append "." and the process id to log_path. Matching the dot keeps run 1 from
  // claiming the reports of run 12.
  const std::string prefix = fs::path(base_).filename().string() + ".";
  // With the error_code overload, a folder that cannot be opened gives an empty loop, not an
  // exception.
  for (const auto& file : fs::directory_iterator(reportFolder(), missing)) {
    const std::string name = file.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    std::ifstream in(file.path());
    std::ostringstream text;
    text << in.rdbuf();
    ADD_FAILURE() << "the sanitizer stopped a run of " << program_ << "; its report, kept in "
                  << file.path().string() << ":\n"
                  << text.str();
  }
}

}  // namespace bbs::testing

#ifdef BBS_SANITIZED
/// The test binary's own faults: the whole stack of an undefined act.
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
#endif
