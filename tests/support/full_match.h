// Test support: a matcher for a whole text against a regular expression of
// the C++ library (ECMAScript grammar), the same on every platform.
// GoogleTest's own MatchesRegex falls back to a small grammar without
// brackets or counts where POSIX regular expressions are missing (Windows).
#pragma once

#include <regex>
#include <string>

#include <gmock/gmock.h>

namespace bbs::testing {

MATCHER_P(FullyMatches, pattern, "matches the regular expression " + std::string(pattern)) {
  return std::regex_match(std::string(arg), std::regex(std::string(pattern)));
}

}  // namespace bbs::testing
