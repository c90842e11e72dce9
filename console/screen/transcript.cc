#include "console/screen/transcript.h"

#include "console/base/cp437.h"

namespace bbs {

std::string Transcript::takeStreamBytes() {
  std::string bytes;
  bytes.reserve(characters_.size());
  for (char c : characters_) {
    const auto code = static_cast<unsigned char>(c);
    if (code == '\n' || (code >= 32 && code < 127)) {
      bytes += c;
    } else {
      bytes += cp437Utf8(code);
    }
  }
  characters_.clear();
  return bytes;
}

}  // namespace bbs
