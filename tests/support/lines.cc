/*
 * Works on plain bytes, where only CR and LF together end a line; either one alone is kept as
 * ordinary text.
 */
#include "tests/support/lines.h"

namespace bbs::testing {

std::string linesOf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + kCrLf;
  return bytes;
}

std::vector<std::string> splitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    auto end = bytes.find(kCrLf, start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    // After a last line without CR LF this passes the end by two, which ends the loop: "a\r\nb"
    // gives "a" and "b", and empty bytes give no lines.
    start = end + kCrLf.size();
  }
  return lines;
}

std::size_t occurrences(const std::string& text, const std::string& pattern) {
  std::size_t count = 0;
  for (auto at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
    ++count;
  }
  return count;
}

std::string withLineFeeds(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out += bytes[i];
  }
  return out;
}

}  // namespace bbs::testing
