// Test support: a small model of CATFORM's conversion, written straight from
// the DIR line format, to check the program's output of real listings
// against.
#pragma once

#include <string>

namespace bbs::testing {

/// The DIR listing CATFORM writes for a listing whose lines all end in CR LF
/// (the last one may have none): extended lines "!>" plus the text from
/// column 34; entry lines of the name word twice, "'System' " and the text
/// from the type's column (34, 20 or 15); no entry for an empty line; no line
/// that holds "  'System'".
std::string referenceDirListing(const std::string& listing, int listingType);

/// True when the bytes end lines with CR LF only and hold no NUL or Ctrl-Z,
/// the listings the reference understands.
bool onlyCrLfLines(const std::string& bytes);

}  // namespace bbs::testing
