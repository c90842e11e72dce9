#include "console/files/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace bbs {

std::array<bool, 3> holdClosedStandardDescriptors() {
  std::array<bool, 3> closed = {false, false, false};
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1) continue;
    closed[descriptor] = true;
    // open() takes the lowest free number, which is this one.
    const int opened = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
    if (opened != -1 && opened != descriptor) ::close(opened);
  }
  return closed;
}

}  // namespace bbs
