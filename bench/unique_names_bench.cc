// The table of names a NAMEFIT run produces: every name of a listing
// claimed once, as the fold does, for listings of 200,000 and 2,000,000 lines
// (about 100,000 and 1,000,000 names, the larger table well beyond the
// processor's caches); 100,000 and 1,000,000 names in order, as a CD-ROM's
// listing has them (F0000000.ZIP, F0000001.ZIP, ...), claimed one by one and
// as the run's first pass claims them (claimLater, waiting in lists);
// a listing whose folds crowd one form so that names must be made
// unique; and 100,000 and 1,000,000 names of the generated mixed listing's
// kind, a third folding onto a neighbour's name and crowding their forms,
// claimed as a run claims them, so that the cost a name at two sizes can
// be compared.
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/sample_listing.h"
#include "namefit/name_folding.h"
#include "namefit/unique_names.h"
#include "tests/support/claimed_names.h"

namespace bbs {
namespace {

/// The names of the sample DIR listing's entry lines.
std::vector<Text> listedNames(int lines) {
  std::vector<Text> names;
  for (const std::string& line : bench::sampleDirLines(lines)) {
    if (line.rfind("!>", 0) == 0) continue;
    names.push_back(line.substr(0, line.find(' ')));
  }
  return names;
}

void claimAll(benchmark::State& state, const std::vector<Text>& names) {
  for (auto _ : state) {
    testing::ClaimedNames table(namefit::nameFieldFold());
    for (const Text& name : names) benchmark::DoNotOptimize(table.claim(name));
  }
  state.SetItemsProcessed(static_cast<long>(state.iterations() * names.size()));
}

void BM_ClaimListedNames(benchmark::State& state) {
  claimAll(state, listedNames(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ClaimListedNames)->Arg(200000)->Arg(2000000)->Unit(benchmark::kMillisecond);

std::vector<Text> namesInOrder(int count) {
  std::vector<Text> names;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%07d.ZIP", i);
    names.push_back(name);
  }
  return names;
}

void BM_ClaimNamesInOrder(benchmark::State& state) {
  claimAll(state, namesInOrder(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ClaimNamesInOrder)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ClaimNamesInOrderLater(benchmark::State& state) {
  const std::vector<Text> names = namesInOrder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    namefit::UniqueNames table(namefit::nameFieldFold());
    for (const Text& name : names) table.claimLater(name);
    table.claimPending();
    benchmark::DoNotOptimize(table.size());
  }
  state.SetItemsProcessed(static_cast<long>(state.iterations() * names.size()));
}
BENCHMARK(BM_ClaimNamesInOrderLater)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ClaimNamesOfOneForm(benchmark::State& state) {
  // IMG-0001.JPG and IMG_0001.JPG fold alike: every second name is made
  // unique with a number.
  std::vector<Text> names;
  for (int i = 1; i <= 2000; ++i) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", i);
    names.push_back("IMG_" + std::string(digits) + ".JPG");
    names.push_back("IMG-" + std::string(digits) + ".JPG");
  }
  claimAll(state, names);
}
BENCHMARK(BM_ClaimNamesOfOneForm)->Unit(benchmark::kMillisecond);

/// The name of a file of the generated mixed and dense listings
/// (bench/generate_listing.awk): every third holds one of ~!@#-{} in its
/// fifth place and folds to the name of its group's first file.
Text crowdingName(long file) {
  const auto base36 = [](long number) {
    Text digits(6, '0');
    for (int i = 5; i >= 0; --i, number /= 36) {
      digits[i] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[number % 36];
    }
    return digits;
  };
  if (file % 3 == 2) return "F" + base36(file) + ".ZIP";
  if (file % 3 == 1) {
    const Text digits = base36(file);
    return "F" + digits.substr(0, 3) + "_" + digits.substr(3) + ".ZIP";
  }
  const Text digits = base36(file / 21 * 21 + 1);
  return "F" + digits.substr(0, 3) + "~!@#-{}"[file / 3 % 7] + digits.substr(3) + ".ZIP";
}

void BM_ClaimCrowdingNames(benchmark::State& state) {
  std::vector<Text> unchanged;
  std::vector<Text> folded;
  for (long file = 1; file <= state.range(0); ++file) {
    (file % 3 == 0 ? folded : unchanged).push_back(crowdingName(file));
  }
  for (auto _ : state) {
    testing::ClaimedNames table(namefit::nameFieldFold());
    for (const Text& name : unchanged) table.claimLater(name);
    table.claimPending();
    table.reserve(table.size() + folded.size());
    for (const Text& name : folded) benchmark::DoNotOptimize(table.claim(name));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClaimCrowdingNames)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bbs
