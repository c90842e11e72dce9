/*
 * Throws EndRequest with stopSignal left at 0, unlike a signalled stop.
 */
#include "console/base/ends.h"

namespace bbs {

void endProgram() { throw EndRequest{false}; }

void endOnBreak() { throw EndRequest{true}; }

}  // namespace bbs
