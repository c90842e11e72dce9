// Test support: a text made one word for the POSIX shell, so that a path
// with blanks, quotes or any other byte goes into a command line whole.
#pragma once

#include <string>

namespace bbs::testing {

/// The text in single quotes, each of its single quotes written '\'', so
/// that any POSIX shell reads it back as one word holding exactly the text.
std::string shellQuoted(const std::string& text);

}  // namespace bbs::testing
