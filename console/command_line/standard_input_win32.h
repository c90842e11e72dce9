// The copy of standard input that a listing of "-" is read from on
// Windows: the disk's nameless file (WindowsFileSystem::createNameless),
// which has a name while the run reads it and goes when the process lets
// go of it, however the process ends (FILE_FLAG_DELETE_ON_CLOSE: a kill, a
// crash or the window closed leaves nothing behind).
//
// A console is read a line at a time (ReadConsoleW, with the console's own
// line editing and echo), as a Windows program reads typed input: a line
// that starts with Ctrl-Z ends the input, as does the end of the console.
// Its characters go into the copy as code page 437 bytes, the listings'
// character set, each line ending in CR LF; a character that code page
// lacks becomes "?" and is counted, so that the run can say so.  A pipe, a
// file or NUL is copied byte for byte.  Either is read on a thread of its
// own while the program waits for it or for a stop (Ctrl-C, Ctrl-Break, the
// window closed): a read that waits on the keyboard can then never hold the
// stop up.
#pragma once

#include <memory>
#include <string>

#include "console/files/file_system.h"

namespace bbs {

class StandardInputFile {
 public:
  /// The copy into the file, a nameless one of the disk's
  /// (FileSystem::createNameless); closed, it goes.
  explicit StandardInputFile(std::unique_ptr<DiskFile> file);
  /// Closes the file, which goes with its last handle.
  ~StandardInputFile();
  StandardInputFile(const StandardInputFile&) = delete;
  StandardInputFile& operator=(const StandardInputFile&) = delete;

  /// True while the file is open.
  bool isOpen() const;

  /// Copies the whole of standard input into the file; false, with errno
  /// saying why, when there is none (EBADF), it cannot be read (EIO), the
  /// file cannot be written (ENOSPC), or a stop came while it was read
  /// (EINTR).
  bool copyStandardInput();

  /// How many typed characters had no code page 437 form and became "?".
  long replacedCharacters() const;

  /// Closes the file, which then goes, once no channel holds it open; later
  /// calls do nothing.
  void close();

  /// What the copy and its reading thread share.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

/// The code page 437 bytes of characters typed at a console (UTF-16, its
/// surrogate pairs joined), each character that code page lacks as "?",
/// counted in `replaced`; control characters (tab, CR, LF, Ctrl-Z) as they
/// are.
std::string typedBytes(const std::u16string& typed, long& replaced);

}  // namespace bbs
