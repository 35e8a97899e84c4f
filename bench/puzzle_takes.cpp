// Benchmark: takes per second on a large multi-floor board (take, match check, uncovering, phase end).
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "puzzle/game_core.h"
#include "puzzle/gold_tile_counter.h"

namespace {

using namespace croptangle::puzzle;

// Four floors of a 24 x 24 grid of whole tiles, each floor shifted by half a tile, 30 groups; every tile's
// group is chosen at level start.
MapData LargeBoard() {
  std::string tiles;
  int count = 0;
  for (int floor = 1; floor <= 4; ++floor) {
    const int shift = (floor - 1) % 2;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 24; ++x) {
        if (!tiles.empty()) tiles += ',';
        tiles += std::to_string(floor) + ":" + std::to_string(2 * x + shift) + ":" +
                 std::to_string(2 * y + shift) + ":0";
        ++count;
      }
    }
  }
  // 2304 tiles = 768 sets over 30 groups.
  std::string arts, sets;
  for (int g = 0; g < 30; ++g) {
    arts += (g ? "," : "") + std::to_string(g + 1);
    sets += (g ? "," : "") + std::to_string(768 / 30 + (g < 768 % 30 ? 1 : 0));
  }
  return MapData::FromLevelText("4|3|" + arts + "|" + sets + "|" + tiles).value();
}

// A takeable tile that joins a group already in the tray, else the first takeable one.
TilePos ChooseTake(const GameCore& core) {
  const auto& takeable = core.GetRemoveAblePosList();
  std::unordered_map<int, int> inTray;
  for (const StockedTileData& e : core.GetStockedTiles()) inTray[e.group()]++;
  for (const TilePos& p : takeable) {
    if (inTray.count(core.GetTileData(p).group) != 0) return p;
  }
  return takeable.front();
}

void BM_TakesOnALargeBoard(benchmark::State& state) {
  const MapData level = LargeBoard();
  Xoshiro256RandomSource random(1);
  GameCore core(random);
  core.stockTileEvent.Subscribe(
      [&core](const int&, const StockedTileData& e) { core.StockRemove(0.0, e.id); });
  GoldTileCounter gold(core);
  core.InitGame(level);
  std::int64_t takes = 0;
  for (auto _ : state) {
    if (core.IsGameEnd() || core.GetRemoveAblePosList().empty()) {
      state.PauseTiming();
      core.InitGame(level);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(core.TouchTile(ChooseTake(core)));
    core.Step(1.0 / 60.0);
    ++takes;
  }
  state.counters["takes/s"] = benchmark::Counter(static_cast<double>(takes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TakesOnALargeBoard);

void BM_InitGameLargeBoard(benchmark::State& state) {
  const MapData level = LargeBoard();
  Xoshiro256RandomSource random(1);
  GameCore core(random);
  for (auto _ : state) {
    core.InitGame(level);
    benchmark::DoNotOptimize(core.GetRemoveAblePosList().size());
  }
}
BENCHMARK(BM_InitGameLargeBoard);

}  // namespace
