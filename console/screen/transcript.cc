#include "console/screen/transcript.h"

#include "console/base/cp437.h"

namespace bbs {

std::string Transcript::streamBytes(const std::string& codes) {
  std::string bytes;
  bytes.reserve(codes.size());
  for (char c : codes) {
    const auto code = static_cast<unsigned char>(c);
    if (code == '\n' || (code >= 32 && code < 127)) {
      bytes += c;
    } else {
      bytes += cp437Utf8(code);
    }
  }
  return bytes;
}

std::string Transcript::takeStreamBytes() {
  std::string bytes = streamBytes(characters_);
  characters_.clear();
  return bytes;
}

}  // namespace bbs
