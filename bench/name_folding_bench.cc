// NAMEFIT's fold of each DIR line's head, as CATFORM's output gives them.
#include <benchmark/benchmark.h>

#include "bench/sample_listing.h"
#include "namefit/name_folding.h"
#include "namefit/program.h"

namespace bbs {
namespace {

constexpr int kListingLines = 100000;

void BM_FoldLineHead(benchmark::State& state) {
  std::vector<std::string> heads;
  for (const std::string& line : bench::sampleDirLines(kListingLines)) {
    // Marker lines are dropped before the timing starts. The whole line is kept, not its head, so
    // lineHeadOf is part of the timed work below.
    if (!namefit::isMarkerLine(namefit::lineHeadOf(line))) heads.push_back(line);
  }
  for (auto _ : state) {
    for (const std::string& head : heads) {
      auto fold = namefit::foldLineHead(namefit::lineHeadOf(head));
      benchmark::DoNotOptimize(fold);
    }
  }
  // Counts the heads that were kept, which can be fewer than kListingLines.
  state.SetItemsProcessed(static_cast<long>(state.iterations() * heads.size()));
}
BENCHMARK(BM_FoldLineHead)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bbs
