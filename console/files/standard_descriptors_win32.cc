/*
 * Answers that no standard descriptor was closed, and opens nothing.
 */
#include "console/files/standard_descriptors.h"

namespace bbs {

std::array<bool, 3> holdClosedStandardDescriptors() { return {false, false, false}; }

}  // namespace bbs
