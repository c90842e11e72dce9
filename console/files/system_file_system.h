// The disk of the platform the programs are built for.
#pragma once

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

}  // namespace bbs
