// The path translations and error mappings of the Windows disk: plain code,
// tested on every platform.
#include <vector>

#include "console/base/cp437.h"
#include "console/files/file_names.h"
#include "console/files/windows_file_system.h"

namespace bbs {

namespace {

/// UTF-8 to UTF-16; a malformed byte stands for itself as a code page 437
/// character.
void appendUtf8(std::u16string& out, const Text& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the length of the sequence: 0xC3 >> 5 is 6, so two
    // bytes. A continuation byte (10xxxxxx) or one from 0xF8 up gives 0, which means malformed.
    int length = lead < 0x80         ? 1
                 : (lead >> 5) == 6  ? 2
                 : (lead >> 4) == 14 ? 3
                 : (lead >> 3) == 30 ? 4
                                     : 0;
    // Drops the length marker and keeps the payload bits. For length 0 the result is not used.
    char32_t value = length == 1   ? lead
                     : length == 2 ? (lead & 0x1F)
                     : length == 3 ? (lead & 0x0F)
                                   : (lead & 0x07);
    // The whole sequence must lie inside the text; this is settled before the loop reads ahead.
    bool ok = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; ok && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      // A continuation byte starts with the bits 10 and adds six bits: 0xC3 0xBC gives (3 << 6) |
      // 0x3C = 0xFC, u with diaeresis.
      if ((next >> 6) != 2) ok = false;
      value = (value << 6) | (next & 0x3F);
    }
    // One byte is consumed here, not the claimed length, so the bytes after it are tried as leads
    // of their own.
    if (!ok) {
      out += static_cast<char16_t>(cp437ToUnicode(lead));
      ++i;
      continue;
    }
    // Beyond 16 bits a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, whose upper ten
    // bits give 0xD83D and lower ten 0xDE00.
    if (value >= 0x10000) {
      value -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (value >> 10));
      out += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    } else {
      out += static_cast<char16_t>(value);
    }
    i += static_cast<std::size_t>(length);
  }
}

/// The capital of a small accented Latin letter of code page 437 (the file
/// name rules upper-case a to z already); any other character as it is.
char16_t latinCapital(char32_t value) {
  // In this range of Unicode the capital lies 0x20 lower: 0xE9 becomes 0xC9. 0xF7 is the division
  // sign, not a letter, and sharp s (0xDF) falls below the range.
  if (value >= 0xE0 && value <= 0xFE && value != 0xF7) return static_cast<char16_t>(value - 0x20);
  // The capital of y with diaeresis lies outside Latin-1, so the subtraction cannot reach it.
  if (value == 0xFF) return u'\u0178';
  return static_cast<char16_t>(value);
}

/// Appends a name the program was given in code page 437, its accented
/// letters upper-cased as DOS spells the names it creates ("\x82t\x82"
/// becomes "ÉTÉ"); Windows finds an existing file whatever their case.
void appendCp437(std::u16string& out, const Text& text) {
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    // The capital is found after the translation, on the Unicode value: byte 0x82 becomes 0xE9,
    // then 0xC9.
    out += code < 128 ? static_cast<char16_t>(code) : latinCapital(cp437ToUnicode(code));
  }
}

// Takes a whole code point, so surrogate pairs have to be joined by the caller. 0xFC gives 0xC0 |
// 3 and 0x80 | 0x3C, the bytes 0xC3 0xBC.
void appendUtf16AsUtf8(Text& out, char32_t value) {
  if (value < 0x80) {
    out += static_cast<char>(value);
  } else if (value < 0x800) {
    out += static_cast<char>(0xC0 | (value >> 6));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else if (value < 0x10000) {
    out += static_cast<char>(0xE0 | (value >> 12));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (value >> 18));
    out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

/// Paths this long and longer are handed to Windows in their "\\?\"
/// form, which no limit of MAX_PATH (260 for a file's path, 248 for a
/// folder's) applies to; below it, with room for the 24 characters that
/// the name of a replacement written beside a file adds
/// (".~NAME.PID.XXXXXX.new").
constexpr std::size_t kLongestPlainPath = 224;

}  // namespace

// The slash put in front makes the drive the first component, which is where windowsPath looks for
// it on the way back.
Text directoryForNames(const std::u16string& windowsDirectory) {
  Text out = "/";
  for (std::size_t i = 0; i < windowsDirectory.size(); ++i) {
    char32_t value = windowsDirectory[i];
    if (value >= 0xD800 && value < 0xDC00 && i + 1 < windowsDirectory.size()) {
      // Joins a pair into one code point: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600. The increment steps over the second unit, which the loop must not see again.
      value = 0x10000 + ((value - 0xD800) << 10) + (windowsDirectory[++i] - 0xDC00);
    }
    appendUtf16AsUtf8(out, value == u'\\' ? U'/' : value);
  }
  // "C:\" gives "/C:/", whose separator at the end the rules do not need.
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::u16string windowsPath(const Text& path, const Text& currentDirectory, bool utf8Names) {
  const std::vector<Text> components = pathComponents(path);
  const std::vector<Text> current = pathComponents(currentDirectory);
  // How many leading components are the current directory's own.
  std::size_t shared = 0;
  while (shared < components.size() && shared < current.size() &&
         components[shared] == current[shared]) {
    ++shared;
  }
  // The root ("C:", or "\\server\share" for a share), then each folder's
  // and the file's name.
  std::u16string root;
  std::size_t first = 0;
  const bool isShare = !components.empty() && components[0] == kShareRoot;
  if (isShare) {
    first = 1;
  } else if (!components.empty() && isDrive(components[0])) {
    appendCp437(root, components[0]);
    first = 1;
  } else if (!current.empty() && isDrive(current[0])) {
    appendCp437(root, current[0]);
  }
  std::vector<std::u16string> names;
  for (std::size_t i = first; i < components.size(); ++i) {
    std::u16string name;
    if (i < shared || utf8Names) {
      appendUtf8(name, components[i]);
    } else {
      appendCp437(name, components[i]);
    }
    names.push_back(std::move(name));
  }
  std::u16string out = isShare ? u"\\" : root;
  for (const std::u16string& name : names) out += u'\\' + name;
  if (out.empty() || out.back() == u':') out += u'\\';
  if (out.size() < kLongestPlainPath || (!isShare && root.empty())) return out;

  // Too long for the plain form: the form Windows takes as it is, whatever
  // its own limit, with "." and ".." taken out first (".." stops at the
  // drive, or at the share).
  std::vector<std::u16string> normal;
  const std::size_t keptByShare = isShare ? 2 : 0;
  for (std::u16string& name : names) {
    if (name == u".") continue;
    if (name == u"..") {
      if (normal.size() > keptByShare) normal.pop_back();
      continue;
    }
    normal.push_back(std::move(name));
  }
  std::u16string whole = isShare ? u"\\\\?\\UNC" : u"\\\\?\\" + root;
  for (const std::u16string& name : normal) whole += u'\\' + name;
  if (whole.back() == u':') whole += u'\\';
  return whole;
}

// Win32 error codes, as documented.
namespace {
constexpr unsigned long kFileNotFound = 2;
constexpr unsigned long kPathNotFound = 3;
constexpr unsigned long kTooManyOpenFiles = 4;
constexpr unsigned long kAccessDenied = 5;
constexpr unsigned long kNotEnoughMemory = 8;
constexpr unsigned long kOutOfMemory = 14;
constexpr unsigned long kWriteProtect = 19;
constexpr unsigned long kSharingViolation = 32;
constexpr unsigned long kLockViolation = 33;
constexpr unsigned long kHandleDiskFull = 39;
constexpr unsigned long kDiskFull = 112;
constexpr unsigned long kInvalidName = 123;
constexpr unsigned long kBadPathname = 161;
constexpr unsigned long kFilenameTooLong = 206;
constexpr unsigned long kDirectory = 267;
constexpr unsigned long kDiskQuota = 1295;
}  // namespace

// The same refusal can mean different failures when a file is to be created and when it is to be
// read, hence forOutput.
FailureCode failureForWindowsOpenError(unsigned long error, bool forOutput) {
  switch (error) {
    // Output creates a file that is missing, so "not found" can then only concern the path.
    case kFileNotFound: return forOutput ? FailureCode::PathNotFound : FailureCode::FileNotFound;
    case kPathNotFound:
    case kDirectory: return FailureCode::PathNotFound;
    case kAccessDenied:
    case kWriteProtect: return FailureCode::PathFileAccessError;
    case kSharingViolation:
    case kLockViolation: return FailureCode::PermissionDenied;
    case kTooManyOpenFiles: return FailureCode::TooManyFiles;
    case kDiskFull:
    case kHandleDiskFull:
    // DiskFull is not reported at opening; it is kept for transfers, in the function below.
    case kDiskQuota: return forOutput ? FailureCode::TooManyFiles : FailureCode::FileNotFound;
    case kInvalidName:
    case kBadPathname:
    case kFilenameTooLong: return FailureCode::BadFileName;
    case kNotEnoughMemory:
    case kOutOfMemory: return FailureCode::OutOfMemory;
    default: return forOutput ? FailureCode::PathFileAccessError : FailureCode::FileNotFound;
  }
}

// Reading and writing get the same answers, so no direction is passed.
FailureCode failureForWindowsTransferError(unsigned long error) {
  switch (error) {
    case kDiskFull:
    case kHandleDiskFull:
    case kDiskQuota: return FailureCode::DiskFull;
    case kSharingViolation:
    case kLockViolation: return FailureCode::PermissionDenied;
    default: return FailureCode::PathFileAccessError;
  }
}

}  // namespace bbs
