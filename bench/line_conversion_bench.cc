// CATFORM's line conversion: every line of a type 1 listing (entries and
// extended-description lines) into its DIR line, and the final pass's test
// of each DIR line.
#include <benchmark/benchmark.h>

#include "bench/sample_listing.h"
#include "catform/final_pass.h"
#include "catform/line_conversion.h"

namespace bbs {
namespace {

constexpr int kListingLines = 100000;

void BM_ConvertLine(benchmark::State& state) {
  const std::vector<std::string> lines = bench::sampleListingLines(kListingLines);
  Text dirLine;
  for (auto _ : state) {
    for (const std::string& line : lines) {
      benchmark::DoNotOptimize(catform::convertLine(line, 1, dirLine));
      benchmark::DoNotOptimize(dirLine.data());
    }
  }
  state.SetItemsProcessed(static_cast<long>(state.iterations() * lines.size()));
}
BENCHMARK(BM_ConvertLine)->Unit(benchmark::kMillisecond);

void BM_KeepsLine(benchmark::State& state) {
  const std::vector<std::string> lines = bench::sampleDirLines(kListingLines);
  for (auto _ : state) {
    for (const std::string& line : lines) {
      benchmark::DoNotOptimize(catform::keepsLine(line));
    }
  }
  state.SetItemsProcessed(static_cast<long>(state.iterations() * lines.size()));
}
BENCHMARK(BM_KeepsLine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bbs
