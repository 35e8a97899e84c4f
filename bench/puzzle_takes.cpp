// Benchmark: takes per second on a large multi-floor board (take, match check, uncovering, phase end).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

// A takeable tile that joins a group already in the tray, else the first takeable one. The scan stops at
// the first tile that joins (an empty tray takes the first tile at once).
TilePos ChooseTake(const GameCore& core) {
  std::array<bool, 64> inTray{};
  bool any = false;
  for (const StockedTileData& e : core.GetStockedTiles()) {
    if (e.group() >= 0 && e.group() < 64) inTray[static_cast<std::size_t>(e.group())] = any = true;
  }
  TilePos pick = TilePos::EmptyPos();
  if (any) {
    core.ForEachRemoveAbleTile([&](const TilePos& p, const TileData& data) {
      if (static_cast<unsigned>(data.group) >= 64 || !inTray[static_cast<std::size_t>(data.group)]) return true;
      pick = p;
      return false;
    });
  }
  if (pick.IsEmptyPos()) {
    core.ForEachRemoveAble([&](const TilePos& p) {
      pick = p;
      return false;
    });
  }
  return pick;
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
    if (core.IsGameEnd() || core.GetRemoveAbleCount() == 0) {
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
    benchmark::DoNotOptimize(core.GetRemoveAbleCount());
  }
}
BENCHMARK(BM_InitGameLargeBoard);

// The reference: the least a take can do, one tray insertion after its group's run and one cover-count
// update on a board-sized array, with the tray emptied when it fills.
void BM_MinimalTakeLoop(benchmark::State& state) {
  std::vector<int> cover(2304, 1);
  std::vector<StockedTileData> tray;
  tray.reserve(8);
  std::uint32_t x = 1;
  int id = 0;
  for (auto _ : state) {
    x = x * 1664525u + 1013904223u;
    const int group = static_cast<int>(x >> 28);
    std::size_t at = tray.size();
    bool seen = false;
    for (std::size_t i = 0; i < tray.size(); ++i) {
      if (tray[i].group() == group) {
        seen = true;
      } else if (seen) {
        at = i;
        break;
      }
    }
    tray.insert(tray.begin() + static_cast<long>(at), StockedTileData(id++, TileData(group, 0), TilePos(1, 0, 0)));
    cover[(x >> 8) % cover.size()] -= 1;
    if (tray.size() == 7) tray.clear();
    benchmark::DoNotOptimize(cover.data());
    benchmark::DoNotOptimize(tray.data());
  }
  state.counters["takes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MinimalTakeLoop);

}  // namespace
