#include "console/command_line/standard_input_copy.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "console/base/stop_signals.h"
#include "console/files/text_channel.h"

namespace bbs {

struct StandardInputCopy::Held {
  std::unique_ptr<DiskFile> copy;  // open while it is used
};

StandardInputCopy::StandardInputCopy(FileSystem& disk, Text outputFolder)
    : disk_(disk), outputFolder_(std::move(outputFolder)), held_(std::make_unique<Held>()) {}

StandardInputCopy::~StandardInputCopy() { remove(); }

void StandardInputCopy::remove() {
  held_->copy.reset();
  path_.clear();
}

bool StandardInputCopy::make() {
  folderRefused_ = false;
  const char* folder = std::getenv("TMPDIR");
  folder_ = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  held_->copy = disk_.createNameless(folder_, &path_);
  if (!held_->copy) {
    folderRefused_ = true;
    return false;
  }
  DiskFile& copy = *held_->copy;
  // Closes the copy after a failure, keeping the failure's errno.
  const auto closeFailed = [this] {
    const int cause = errno;
    remove();
    errno = cause;
    return false;
  };
  std::vector<char> block(ChannelTable::kLargeBlockSize);
  for (;;) {
    // A signal that came before the read would not interrupt it.
    if (stopSignalNoted() != 0) {
      errno = EINTR;
      return closeFailed();
    }
    const ssize_t got = ::read(STDIN_FILENO, block.data(), block.size());
    if (got == 0) break;
    if (got < 0) {
      // A stop signal ends the wait for more; any other interruption
      // does not.
      if (errno == EINTR && stopSignalNoted() == 0) continue;
      return closeFailed();
    }
    FailureCode failure;
    if (!copy.write(block.data(), static_cast<std::size_t>(got), &failure)) return closeFailed();
  }
  // Where a file of /dev/fd shares this offset rather than opening the
  // file anew, it reads from the start.
  FailureCode failure;
  return copy.rewind(&failure) || closeFailed();
}

long StandardInputCopy::replacedCharacters() const { return 0; }

Text StandardInputCopy::pathForChannels() const { return path_; }

}  // namespace bbs
