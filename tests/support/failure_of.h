// Test support: what failure an action raised, in the one spelling tests use
// for failure codes (FailureCode), shown in test messages with its message.
#pragma once

#include <ostream>

#include "console/base/failure.h"

namespace bbs {

/// Shows a failure code in test messages as its number and message.
inline void PrintTo(FailureCode code, std::ostream* out) {
  if (static_cast<int>(code) == 0) {
    *out << "no failure";
  } else {
    *out << static_cast<int>(code) << " (" << failureMessage(static_cast<int>(code)) << ")";
  }
}

}  // namespace bbs

namespace bbs::testing {

/// What failureOf gives for an action that raised no failure.
inline constexpr FailureCode kNoFailure = static_cast<FailureCode>(0);

/// Runs the action and returns the code of the failure it raised, or
/// kNoFailure when it raised none.
template <typename Action>
FailureCode failureOf(Action&& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.code;
  }
  return kNoFailure;
}

}  // namespace bbs::testing
