// Test support: the texts tests build and take apart, lines ended by CR LF
// as the listings and the programs' files have them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bbs::testing {

/// The line end of listings and of the files the programs write.
inline const std::string kCrLf = "\r\n";

/// n blanks.
inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

/// The lines joined, each ended by CR LF.
std::string linesOf(const std::vector<std::string>& lines);

/// The lines of the bytes, split at CR LF and without it; the last line
/// needs no line end, and bytes that end in CR LF have no empty line after.
std::vector<std::string> splitLines(const std::string& bytes);

/// The bytes with every CR LF made a line feed alone.
std::string withLineFeeds(const std::string& bytes);

/// How often the pattern occurs in the text, overlapping occurrences
/// included.
std::size_t occurrences(const std::string& text, const std::string& pattern);

}  // namespace bbs::testing
