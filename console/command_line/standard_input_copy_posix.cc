#include "console/command_line/standard_input_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "console/base/stop_signals.h"
#include "console/files/text_channel.h"

namespace bbs {

struct StandardInputCopy::Held {
  int copy = -1;  // the copy, open while it is used
};

namespace {

/// A new file in the folder, open for reading and writing, that no name
/// leads to: made without one where the system can (O_TMPFILE), else
/// unlinked as soon as it is made; -1 with errno saying why.
int makeNamelessFile(const std::string& folder) {
#ifdef O_TMPFILE
  const int nameless = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (nameless != -1) return nameless;
  // A file system without such files answers EOPNOTSUPP (or EISDIR on
  // an older kernel); any other refusal is the folder's.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
#endif
  std::string pattern = folder + "/bbs-stdin-XXXXXX";
  const int named = ::mkstemp(pattern.data());
  if (named == -1) return -1;
  ::unlink(pattern.c_str());
  ::fcntl(named, F_SETFD, FD_CLOEXEC);
  return named;
}

}  // namespace

StandardInputCopy::StandardInputCopy(Text outputFolder)
    : outputFolder_(std::move(outputFolder)), held_(std::make_unique<Held>()) {}

StandardInputCopy::~StandardInputCopy() { remove(); }

void StandardInputCopy::remove() {
  if (held_->copy != -1) ::close(held_->copy);
  held_->copy = -1;
  path_.clear();
}

bool StandardInputCopy::make() {
  folderRefused_ = false;
  const char* folder = std::getenv("TMPDIR");
  folder_ = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  const int copy = makeNamelessFile(folder_);
  if (copy == -1) {
    folderRefused_ = true;
    return false;
  }
  held_->copy = copy;
  path_ = "/dev/fd/" + std::to_string(copy);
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
    for (ssize_t put = 0; put < got;) {
      const ssize_t wrote = ::write(copy, block.data() + put, static_cast<std::size_t>(got - put));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return closeFailed();
      put += wrote;
    }
  }
  // Where a file of /dev/fd shares this offset rather than opening the
  // file anew, it reads from the start.
  return ::lseek(copy, 0, SEEK_SET) == 0 || closeFailed();
}

long StandardInputCopy::replacedCharacters() const { return 0; }

Text StandardInputCopy::pathForChannels() const { return path_; }

}  // namespace bbs
