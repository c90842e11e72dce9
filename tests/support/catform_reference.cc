/*
 * Rebuilds a listing line by line: each line is taken as extended, empty or an entry, and one last
 * filter decides whether the result is written.
 */
#include "tests/support/catform_reference.h"

#include "tests/support/lines.h"

namespace bbs::testing {

std::string referenceDirListing(const std::string& listing, int listingType) {
  // Columns count from 1, so type 2 copies from offset 19; any type but 1 and 2 gets 15.
  const std::size_t column = listingType == 1 ? 34 : listingType == 2 ? 20 : 15;
  const std::string marker = blanks(31) + "| ";
  std::string out;
  for (const std::string& line : splitLines(listing)) {
    std::string dir;
    if (line.find(marker) != std::string::npos) {
      dir = "!>" + (line.size() > 33 ? line.substr(33) : "");
    } else if (line.empty()) {
      continue;
    } else {
      // The word keeps its blank, so "A.ZIP 12" starts "A.ZIP A.ZIP 'System' "; with no blank in
      // the first 13 characters, all 13 are taken.
      const auto blank = line.substr(0, 13).find(' ');
      const std::string word =
          blank == std::string::npos ? line.substr(0, 13) : line.substr(0, blank + 1);
      dir = word + word + "'System' " + (line.size() >= column ? line.substr(column - 1) : "");
    }
    // An entry line that begins with a blank has " " as its word, which doubled makes two blanks
    // before 'System', so it is dropped here.
    if (dir.find("  'System'") == std::string::npos) out += dir + kCrLf;
  }
  return out;
}

bool onlyCrLfLines(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\0' || c == '\x1A') return false;
    // The end test comes first, so a final CR is refused without reading past the bytes.
    if (c == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
    if (c == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  }
  return true;
}

}  // namespace bbs::testing
