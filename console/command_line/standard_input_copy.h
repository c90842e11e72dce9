// The copy of standard input that a listing of "-" is read from, so that
// the run can read it twice.  On POSIX (standard_input_copy_posix.cc) a
// file of its own in the folder for temporary files ($TMPDIR or /tmp) that
// has no name while it is used (made without one, or unlinked at once), so
// that no end of the process, a kill included, leaves it behind; the
// channels reach it through /dev/fd.  On Windows
// (standard_input_copy_win32.cc) it lies in the folder the run writes to,
// under a name with the process's number, a file that goes when the
// process lets go of it, and a console is read line by line
// (standard_input_win32.h).  Removed when the copy goes.
#pragma once

#include <memory>
#include <string>

#include "console/base/text.h"
#include "console/files/file_system.h"

namespace bbs {

class StandardInputCopy {
 public:
  /// A copy yet to be made on the disk, for a run that writes to the
  /// absolute folder.
  StandardInputCopy(FileSystem& disk, Text outputFolder);
  StandardInputCopy(const StandardInputCopy&) = delete;
  StandardInputCopy& operator=(const StandardInputCopy&) = delete;
  /// Removes the copy, if there is one.
  ~StandardInputCopy();

  /// Removes the copy, if there is one; later calls do nothing.
  void remove();

  /// True when the last make() failed because no copy could be made in
  /// the folder for temporary files (folder() names it); false when
  /// standard input could not be read or the copy could not be written.
  bool folderRefused() const { return folderRefused_; }

  /// The folder the copy is made in, as the user set it ($TMPDIR).
  const std::string& folder() const { return folder_; }

  /// Copies the whole of standard input; false, with errno saying why, when
  /// it cannot be read, the copy cannot be made or written, or a stop
  /// signal came while it was read (errno EINTR).
  bool make();

  /// The copy's path, as the disk takes it.
  const Text& path() const { return path_; }

  /// How many characters typed at a Windows console had no code page 437
  /// form and became "?"; 0 elsewhere.
  long replacedCharacters() const;

  /// The copy's path as the channels are to be given it: on Windows its
  /// name alone, since it lies in the folder they take names from.
  Text pathForChannels() const;

 private:
  /// What holds the copy open on this system.
  struct Held;

  // The POSIX copy is the disk's nameless file, made in the folder for
  // temporary files; the Windows copy lies in the output folder.
  [[maybe_unused]] FileSystem& disk_;
  [[maybe_unused]] Text outputFolder_;  // absolute
  Text path_;
  std::string folder_;
  bool folderRefused_ = false;
  std::unique_ptr<Held> held_;
};

}  // namespace bbs
