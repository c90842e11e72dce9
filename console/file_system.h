// The disk, behind a small interface: the real one (the POSIX file system,
// names found without regard to case) and an in-memory fake for tests that
// records what was read, written and removed and can be told to refuse.
//
// Names given here are already resolved by the file-name rules
// (console/file_names.h); failures are returned as FailureCodes so that the
// channel table decides when to raise them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "console/failure.h"
#include "console/text.h"

namespace bbs {

/// An open file of the disk: blocks read and written at its current place.
class DiskFile {
 public:
  virtual ~DiskFile() = default;
  /// Reads up to size bytes; returns how many (0 at the end), or a failure.
  virtual long read(char* buffer, std::size_t size, FailureCode* failure) = 0;
  /// Writes all size bytes; false with the failure when it cannot.
  virtual bool write(const char* data, std::size_t size, FailureCode* failure) = 0;
  /// Cuts the file to zero length and writes from its start again.
  virtual bool truncate(FailureCode* failure) = 0;
  /// Closes the file; false with the failure when what was written is lost.
  virtual bool close(FailureCode* failure) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// Opens an existing file for reading, or returns null with the failure.
  virtual std::unique_ptr<DiskFile> openExisting(const Text& resolvedName,
                                                 FailureCode* failure) = 0;
  /// Opens a file for writing without cutting it, creating it (with the
  /// upper-case name) when it does not exist; null with the failure.
  virtual std::unique_ptr<DiskFile> openOrCreate(const Text& resolvedName,
                                                 FailureCode* failure) = 0;
  /// Deletes the file; false when there was none or it could not go.
  virtual bool remove(const Text& resolvedName) = 0;
};

}  // namespace bbs
