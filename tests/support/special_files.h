// Test support: the files no output may be written into, and how to make
// each at a path, for the tests that plant one where an output goes.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bbs::testing {

/// A kind of file that is not a regular one, and how to make one.
struct SpecialFile {
  std::string kind;  // "a named pipe", as a test's trace names it
  /// Makes one at the path; false when this machine (or this user) cannot.
  std::function<bool(const std::filesystem::path&)> make;
};

/// A named pipe, a socket, a character device (with /dev/null's numbers)
/// and a folder.
const std::vector<SpecialFile>& specialFiles();

}  // namespace bbs::testing
