// Benchmark: takes per second on a large multi-floor board (take, match check, uncovering, phase end).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <utility>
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

// A player that keeps the takeable tiles by group, as a view keeps its tiles, from the engine's events:
// it takes a takeable tile that joins a group already in the tray, else the first takeable one. Its
// choice costs the same on any board, so the benchmark measures the engine.
class GroupingPlayer {
 public:
  explicit GroupingPlayer(GameCore& core) : core_(core) {
    core.boardInitializeEvent.Subscribe([this](const TileMap&, const bool&) { Refill(); });
    core.tileRemoveAbleEvent.Subscribe([this](const TilePos& pos) { Follow(core_.GetCells().Find(pos)); });
  }

  TilePos Choose() {
    for (const StockedTileData& e : core_.GetStockedTiles()) {
      const auto g = static_cast<std::size_t>(e.group());
      if (g < byGroup_.size() && !byGroup_[g].empty()) return core_.GetCells().Pos(byGroup_[g].back());
    }
    TilePos first = TilePos::EmptyPos();
    core_.ForEachRemoveAble([&](const TilePos& p) {
      first = p;
      return false;
    });
    return first;
  }

  // The chosen tile leaves the board (its number is gone from the cells once it has).
  void Taken(const TilePos& pos) { Drop(core_.GetCells().Find(pos)); }

 private:
  void Refill() {
    for (auto& tiles : byGroup_) tiles.clear();
    where_.assign(core_.GetMap().SlotCount(), -1);
    core_.ForEachRemoveAble([&](const TilePos& p) {
      Follow(core_.GetCells().Find(p));
      return true;
    });
  }
  void Follow(int t) {
    if (t < 0) return;
    if (static_cast<std::size_t>(t) >= where_.size()) where_.resize(static_cast<std::size_t>(t) + 1, -1);
    const bool listed = core_.GetCells().Listed(t);
    if (listed && where_[static_cast<std::size_t>(t)] < 0) {
      const auto g = static_cast<std::size_t>(core_.GetMap().SlotData(static_cast<std::size_t>(t)).group);
      if (g >= byGroup_.size()) byGroup_.resize(g + 1);
      where_[static_cast<std::size_t>(t)] = static_cast<int>(byGroup_[g].size());
      byGroup_[g].push_back(t);
    } else if (!listed) {
      Drop(t);
    }
  }
  void Drop(int t) {
    if (t < 0 || static_cast<std::size_t>(t) >= where_.size() || where_[static_cast<std::size_t>(t)] < 0) return;
    const auto g = static_cast<std::size_t>(core_.GetMap().SlotData(static_cast<std::size_t>(t)).group);
    std::vector<int>& tiles = byGroup_[g];
    const int at = where_[static_cast<std::size_t>(t)];
    tiles[static_cast<std::size_t>(at)] = tiles.back();
    where_[static_cast<std::size_t>(tiles.back())] = at;
    tiles.pop_back();
    where_[static_cast<std::size_t>(t)] = -1;
  }

  GameCore& core_;
  std::vector<std::vector<int>> byGroup_;  // takeable tile numbers by group
  std::vector<int> where_;                 // index in its group's list, or -1
};

void BM_TakesOnALargeBoard(benchmark::State& state) {
  const MapData level = LargeBoard();
  Xoshiro256RandomSource random(1);
  GameCore core(random);
  core.stockTileEvent.Subscribe(
      [&core](const int&, const StockedTileData& e) { core.StockRemove(0.0, e.id); });
  GoldTileCounter gold(core);
  GroupingPlayer player(core);
  core.InitGame(level);
  std::int64_t takes = 0;
  for (auto _ : state) {
    if (core.IsGameEnd() || core.GetRemoveAbleCount() == 0) {
      state.PauseTiming();
      core.InitGame(level);
      state.ResumeTiming();
    }
    const TilePos pos = player.Choose();
    player.Taken(pos);
    benchmark::DoNotOptimize(core.TouchTile(pos));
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

// The reference for InitGame: the least a set-up of the same board does, a copy of its tiles and one
// pass over them that counts, for each tile, the tiles of the floor above in its neighbourhood.
void BM_MinimalSetUp(benchmark::State& state) {
  const MapData level = LargeBoard();
  const TileMap& tiles = level.mapList.maps.front().map;
  std::vector<std::pair<TilePos, TileData>> source;
  for (const auto& entry : tiles) source.push_back(entry);
  std::vector<int> cover(5 * 50 * 50);
  for (auto _ : state) {
    std::vector<std::pair<TilePos, TileData>> copy = source;
    std::fill(cover.begin(), cover.end(), 0);
    for (const auto& [pos, data] : copy) {
      const int below = pos.floor - 1;
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) cover[static_cast<std::size_t>((below * 50 + pos.x + 1 + dx) * 50 + pos.y + 1 + dy)]++;
    }
    benchmark::DoNotOptimize(cover.data());
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_MinimalSetUp);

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
