// The README's pictures (doc/catform.svg, doc/namefit.svg) against what the
// programs draw today: tools/screenshot runs them again in an 80x25 tmux
// window and the new pictures must equal the committed ones byte for byte,
// which holds the text and the colours of every cell.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/child_process.h"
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
  if (findOnPath("python3").empty()) GTEST_SKIP() << "no python3";
  ScratchDirectory out;
  ChildStart start;
  start.arguments = {std::string(SOURCE_DIR) + "/tools/screenshot", PROGRAM_DIR,
                     out.path().string()};
  start.output = ChildStream::Pipe;
  start.errors = ChildStream::LikeOutput;
  // Two runs of the programs in tmux, each waiting on its prompts: well
  // within minutes, however loaded the machine.
  const ChildRun run = runChild(start, std::chrono::minutes(5));
  ASSERT_EQ(run.exitCode, 0) << run.output;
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
