// The disk of the platform the programs are built for.
#pragma once

#include <filesystem>
#include <string>

#include "console/base/text.h"

#ifdef _WIN32
#include "console/files/windows_file_system.h"
#else
#include "console/files/posix_file_system.h"
#endif

namespace bbs {

#ifdef _WIN32
using SystemFileSystem = WindowsFileSystem;
#else
using SystemFileSystem = PosixFileSystem;
#endif

/// A path resolved from the command line (resolveSystemPath, against the
/// current directory as the disk gave it out) as the platform's own file
/// functions take it: on Windows its UTF-16 spelling ("/C:/BBS/X" is
/// C:\BBS\X), on Unix the path itself.
inline std::filesystem::path hostPath(const Text& resolvedPath,
                                      [[maybe_unused]] const Text& currentDirectory) {
#ifdef _WIN32
  const std::u16string spelt = windowsPath(resolvedPath, currentDirectory, true);
  return std::filesystem::path(std::wstring(spelt.begin(), spelt.end()));
#else
  return std::filesystem::path(resolvedPath);
#endif
}

}  // namespace bbs
