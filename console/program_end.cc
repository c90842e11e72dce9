/*
 * Throws an EndRequest to unwind the program; true marks a break.
 */
#include "console/program_end.h"

namespace bbs {

void endProgram() { throw EndRequest{false}; }

void endOnBreak() { throw EndRequest{true}; }

}  // namespace bbs
