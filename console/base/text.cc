/*
 * Joins, searches, cuts and trims texts, giving results as new values and leaving the arguments
 * alone. Positions count from 1, so each is lowered by one for indexing, and 0 means not found.
 * Arguments out of range raise a failure at the caller's site.
 */
#include "console/base/text.h"

namespace bbs {

Text textConcat(const Text& first, const Text& second, const CallSite& site) {
  // Checked before anything is reserved; a sum of exactly kMaxTextLength still passes.
  if (first.size() + second.size() > kMaxTextLength) {
    raiseFailure(FailureCode::IllegalFunctionCall, site);
  }
  Text result;
  result.reserve(first.size() + second.size());
  result += first;
  result += second;
  return result;
}

long textFind(long start, const Text& text, const Text& pattern, const CallSite& site) {
  if (start < 1) raiseFailure(FailureCode::IllegalFunctionCall, site);
  const auto length = static_cast<long>(text.size());
  // Tested before the empty pattern, so an empty text gives 0 even for that.
  if (text.empty() || start > length) return 0;
  if (pattern.empty()) return start;
  const auto found = text.find(pattern, static_cast<std::size_t>(start - 1));
  // Finding "b" in "abcb" from 3 searches from index 2, hits index 3 and returns 4.
  return found == Text::npos ? 0 : static_cast<long>(found) + 1;
}

// Start 1 cannot fail the range check, so no call site is taken.
long textFind(const Text& text, const Text& pattern) { return textFind(1, text, pattern); }

Text textLeft(const Text& text, long n, const CallSite& site) {
  if (n < 0) raiseFailure(FailureCode::IllegalFunctionCall, site);
  return text.substr(0, static_cast<std::size_t>(n));
}

Text textMid(const Text& text, long start, long n, const CallSite& site) {
  if (start < 1 || n < 0) raiseFailure(FailureCode::IllegalFunctionCall, site);
  const auto from = static_cast<std::size_t>(start - 1);
  // For "abc", start 4 gives index 3 and so an empty text, not a failure.
  if (from >= text.size()) return Text();
  return text.substr(from, static_cast<std::size_t>(n));
}

Text textMid(const Text& text, long start, const CallSite& site) {
  return textMid(text, start, static_cast<long>(kMaxTextLength), site);
}

Text textTrimLeft(const Text& text) {
  const auto first = text.find_first_not_of(' ');
  return first == Text::npos ? Text() : text.substr(first);
}

Text textTrimRight(const Text& text) {
  const auto last = text.find_last_not_of(' ');
  return last == Text::npos ? Text() : text.substr(0, last + 1);
}

Text upperCaseLetters(const Text& text) {
  Text result = text;
  for (char& c : result) c = upperCaseLetter(c);
  return result;
}

}  // namespace bbs
