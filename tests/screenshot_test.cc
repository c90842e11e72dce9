// The README's pictures (doc/catform.svg, doc/namefit.svg) against what the
// programs draw today: tools/screenshot runs them again in an 80x25 tmux
// window and the new pictures must equal the committed ones byte for byte,
// which holds the text and the colours of every cell.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/tmux_terminal.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

/// The first line on which the two texts differ, both sides shown, or ""
/// when they are equal.
std::string firstDifference(const std::string& committed, const std::string& drawn) {
  std::istringstream a(committed), b(drawn);
  std::string lineA, lineB;
  for (int number = 1;; ++number) {
    const bool moreA = static_cast<bool>(std::getline(a, lineA));
    const bool moreB = static_cast<bool>(std::getline(b, lineB));
    if (!moreA && !moreB) return "";
    if (!moreA || !moreB || lineA != lineB) {
      return "line " + std::to_string(number) + "\n  committed: " + (moreA ? lineA : "(end)") +
             "\n  drawn now: " + (moreB ? lineB : "(end)");
    }
  }
}

TEST(Screenshots, TheCommittedPicturesAreWhatTheProgramsDrawToday) {
  if (!tmuxAvailable()) GTEST_SKIP() << "no tmux";
  if (std::system("python3 -c '' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  ScratchDirectory out;
  const std::string command = "'" + std::string(SOURCE_DIR) + "/tools/screenshot' '" +
                              std::string(PROGRAM_DIR) + "' '" + out.path().string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[1024];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    output.append(buffer, got);
  }
  ASSERT_EQ(::pclose(pipe), 0) << output;
  for (const char* picture : {"catform.svg", "namefit.svg"}) {
    SCOPED_TRACE(picture);
    const std::string committed = fileBytes(fs::path(SOURCE_DIR) / "doc" / picture);
    const std::string drawn = fileBytes(out.path() / picture);
    EXPECT_EQ(firstDifference(committed, drawn), "")
        << "the screen changed: `make screenshots` remakes the picture";
  }
}

}  // namespace
}  // namespace bbs::testing
