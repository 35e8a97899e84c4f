// Benchmark: reading and writing level texts of a large multi-phase level.
#include <benchmark/benchmark.h>

#include <string>

#include "puzzle/map_data_util.h"

namespace {

using croptangle::puzzle::MapDataUtil;

// Three phases of 3 floors x 20 x 20 tiles with piles, full six-field entries.
std::string LargeLevelText() {
  std::string level;
  for (int phase = 0; phase < 3; ++phase) {
    if (phase) level += '@';
    // The header lists ten numbers, and the entries below pick from them with x % 10 + 1, which
    // stays within 1 to 10.
    level += "3|2|1,2,3,4,5,6,7,8,9,10|120,120,120,120,120,120,120,120,120,120|";
    // Reset for each phase, so that no comma precedes the first entry after the header.
    bool first = true;
    for (int floor = 1; floor <= 3; ++floor) {
      for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
          if (!first) level += ',';
          first = false;
          // Columns step by 2 and odd floors shift by 1: x = 19 gives 39 on floors 1 and 3, and 38
          // on floor 2.
          level += std::to_string(floor) + ":" + std::to_string(2 * x + floor % 2) + ":" +
                   std::to_string(2 * y) + ":" + std::to_string(x % 10 + 1) + ":" + std::to_string(y % 3) +
                   ":" + std::to_string(x % 5);
        }
      }
    }
  }
  return level;
}

void BM_ReadLevelText(benchmark::State& state) {
  const std::string text = LargeLevelText();
  for (auto _ : state) {
    // The text is built once outside the loop, so only parsing is timed.
    auto list = MapDataUtil::ParseMapListData(text);
    benchmark::DoNotOptimize(list.ok());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadLevelText);

void BM_WriteLevelText(benchmark::State& state) {
  const auto list = MapDataUtil::ParseMapListData(LargeLevelText());
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = list.value().MakeStringData();
    // Summed from the output, since the written text need not be as long as the one parsed.
    bytes += text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_WriteLevelText);

}  // namespace
