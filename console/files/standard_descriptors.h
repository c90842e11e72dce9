// The standard descriptors 0, 1 and 2 held, so that no file the program
// opens takes the number of one that was closed when it started.
#pragma once

#include <array>

namespace bbs {

/// Opens each of the standard descriptors that is closed on the null device
/// (for reading 0, for writing 1 and 2) and returns which were closed; on
/// Windows, whose files are handles of their own that never take the place
/// of a standard one, none.
std::array<bool, 3> holdClosedStandardDescriptors();

}  // namespace bbs
