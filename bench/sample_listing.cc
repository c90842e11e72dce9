/*
 * Builds repeatable sample listings in memory from a running file number. sampleListingLines makes
 * the text, and the other two functions call it and reshape its result, so equal line counts give
 * matching listings. sampleDirLines relies on the fixed column widths set there.
 */
#include "bench/sample_listing.h"

#include <cstdio>

namespace bbs::bench {

namespace {

/// The number in six base-36 digits, so that every file has its own name.
std::string base36(int number) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text(6, '0');
  // Filled from the right: 37 gives 000011. Six places are enough for a 32-bit int, but the number
  // must not be negative, or the index would be too.
  for (int i = 5; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[number % 36];
    number /= 36;
  }
  return text;
}

}  // namespace

std::vector<std::string> sampleListingLines(int lines) {
  static constexpr char kPunctuation[] = "~!@#$-_(){";
  const std::string marker = std::string(31, ' ') + "| ";
  std::vector<std::string> listing;
  listing.reserve(static_cast<std::size_t>(lines));
  char line[200];
  // The size is worked out in 64 bits: from file 271182 on the product
  // overflows an int, where the awk generator's is exact.
  for (int file = 1; static_cast<int>(listing.size()) < lines; ++file) {
    const std::string name = "F" + std::string(1, kPunctuation[file % 10]) + base36(file) + ".ZIP";
    std::snprintf(line, sizeof line, "%-13s%7d  %02d-%02d-%02d  Archive %d of the test file base",
                  name.c_str(), static_cast<int>(file * 7919LL % 9999999), file % 12 + 1,
                  file % 28 + 1, 90 + file % 10, file);
    listing.emplace_back(line);
    // File 1 gets one extended line, file 2 two and file 3 none. The size test here stops the
    // listing at the exact count, even partway through a file's extended lines.
    for (int extended = 0; extended < file % 3 && static_cast<int>(listing.size()) < lines;
         ++extended) {
      std::snprintf(line, sizeof line, "%sMore on archive %d, line %d", marker.c_str(), file,
                    extended + 1);
      listing.emplace_back(line);
    }
  }
  return listing;
}

std::string sampleListingBytes(int lines) {
  std::string bytes;
  for (const std::string& line : sampleListingLines(lines)) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

std::vector<std::string> sampleDirLines(int lines) {
  std::vector<std::string> dir;
  for (const std::string& line : sampleListingLines(lines)) {
    if (line.find("| ") != std::string::npos) {
      // The marker is 33 characters long, so only the text after it remains.
      dir.push_back("!>" + line.substr(33));
      continue;
    }
    const std::size_t blank = line.find(' ');
    // The blank stays with the name, so it separates the two copies below.
    const std::string word = line.substr(0, blank + 1);
    dir.push_back(word + word + "'System' " + line.substr(33));
  }
  return dir;
}

}  // namespace bbs::bench
