/*
 * Turns a failure into a thrown Failure that carries its code, the address of the call site and,
 * where given, a file and an explanation. The address is worked out at the throw from the caller's
 * position, while the message is looked up separately by number. The raise functions differ only
 * in how many of the trailing fields they fill; the others stay empty.
 */
#include "console/base/failure.h"

#include <cstdio>
#include <string_view>

namespace bbs {

const char* failureMessage(int code) {
  switch (static_cast<FailureCode>(code)) {
    case FailureCode::IllegalFunctionCall: return "Illegal function call";
    case FailureCode::OutOfMemory: return "Out of memory";
    case FailureCode::OutOfStringSpace: return "Out of string space";
    case FailureCode::BadFileNameOrNumber: return "Bad file name or number";
    case FailureCode::FileNotFound: return "File not found";
    case FailureCode::BadFileMode: return "Bad file mode";
    case FailureCode::FileAlreadyOpen: return "File already open";
    case FailureCode::DiskFull: return "Disk full";
    case FailureCode::InputPastEndOfFile: return "Input past end of file";
    case FailureCode::BadFileName: return "Bad file name";
    case FailureCode::TooManyFiles: return "Too many files";
    case FailureCode::DeviceUnavailable: return "Device unavailable";
    case FailureCode::PermissionDenied: return "Permission denied";
    case FailureCode::PathFileAccessError: return "Path/File access error";
    case FailureCode::PathNotFound: return "Path not found";
  }
  // Reached by numbers that match no case, since the switch has no default.
  return "Unprintable error";
}

std::string callSiteAddress(const CallSite& site) {
  // Only the file's own name takes part, not the folder it was built in, so
  // a site keeps its address in every checkout and every run (and a build on
  // Windows, whose compilers may name the folders with "\", the same).
  std::string_view file = site.file_name();
  if (auto slash = file.find_last_of("/\\"); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  std::uint32_t hash = 2166136261u;  // FNV-1a
  // Xor comes before the multiplication, which wraps modulo 2^32; changing either changes every
  // address.
  auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 16777619u;
  };
  for (char c : file) mix(static_cast<unsigned char>(c));
  for (std::uint32_t part : {site.line(), site.column()}) {
    for (int shift = 0; shift < 32; shift += 8) mix((part >> shift) & 0xFF);
  }
  // Exactly nine characters and the closing NUL: hash 0x0012ABCD gives "0012:ABCD".
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", hash >> 16, hash & 0xFFFF);
  return text;
}

void raiseFailure(FailureCode code, const CallSite& site) {
  throw Failure{code, callSiteAddress(site)};
}

void raiseFileFailure(FailureCode code, const std::string& file, const CallSite& site) {
  throw Failure{code, callSiteAddress(site), file};
}

void raiseExplainedFailure(FailureCode code, const std::string& file,
                           const std::string& explanation, const CallSite& site) {
  throw Failure{code, callSiteAddress(site), file, explanation};
}

}  // namespace bbs
