// Test support: what failure an action raised.
#pragma once

#include "console/base/failure.h"

namespace bbs::testing {

/// Runs the action and returns the code of the failure it raised, or 0 when
/// it raised none.
template <typename Action>
int failureOf(Action&& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return static_cast<int>(failure.code);
  }
  return 0;
}

}  // namespace bbs::testing
