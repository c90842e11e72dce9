/*
 * Has the disk create a file in the output folder, then hands it to a StandardInputFile that fills
 * it from standard input and holds it until remove() or destruction.
 */
#include "console/command_line/standard_input_copy.h"

#include <cerrno>
#include <utility>

#include "console/command_line/standard_input_win32.h"
#include "console/files/file_names.h"

namespace bbs {

struct StandardInputCopy::Held {
  std::unique_ptr<StandardInputFile> file;  // the copy while it is held
};

StandardInputCopy::StandardInputCopy(FileSystem& disk, Text outputFolder)
    : disk_(disk), outputFolder_(std::move(outputFolder)), held_(std::make_unique<Held>()) {}

StandardInputCopy::~StandardInputCopy() { remove(); }

void StandardInputCopy::remove() {
  held_->file.reset();
  path_.clear();
}

bool StandardInputCopy::make() {
  folderRefused_ = false;
  std::unique_ptr<DiskFile> copy = disk_.createNameless(outputFolder_, &path_);
  if (!copy) {
    // remove() may change errno, which the caller reads for the cause.
    const int cause = errno;
    remove();
    errno = cause;
    return false;
  }
  held_->file = std::make_unique<StandardInputFile>(std::move(copy));
  // A failed copy stays held, its count still readable, until remove() or the destructor.
  return held_->file->copyStandardInput();
}

long StandardInputCopy::replacedCharacters() const {
  // The count goes with the file: after remove() it is 0.
  return held_->file ? held_->file->replacedCharacters() : 0;
}

Text StandardInputCopy::pathForChannels() const { return lastComponentOf(path_); }

}  // namespace bbs
