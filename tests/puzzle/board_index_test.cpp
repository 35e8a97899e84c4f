// The rules engine's board indexes against plain references: the tile map's flat position index, the
// cells' incremental cover counts against the covering rule worked out from scratch, and the gold
// counter's decay by what changed against a walk of the takeable list after every take.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "puzzle/board_cells.h"
#include "puzzle/game_core.h"
#include "puzzle/gold_tile_counter.h"
#include "puzzle/tile_map.h"

namespace croptangle::puzzle {
namespace {

using PosKey = std::tuple<int, int, int, int>;
PosKey KeyOf(const TilePos& p) {
  return {p.floor, p.stack, p.x, p.y};
}

TEST(TileMapIndex, AgreesWithAnOrderedMapThroughInsertsErasesAndCopies) {
  for (const bool keepSlots : {false, true}) {
    std::mt19937 rng(7);
    TileMap map;
    map.KeepSlots(keepSlots);
    std::map<PosKey, int> reference;
    auto randomPos = [&] {
      return TilePos(static_cast<int>(rng() % 3), static_cast<int>(rng() % 9) - 4, static_cast<int>(rng() % 9),
                     static_cast<int>(rng() % 2));
    };
    for (int step = 0; step < 4000; ++step) {
      const TilePos p = randomPos();
      if (rng() % 3 == 0) {
        EXPECT_EQ(map.erase(p), reference.erase(KeyOf(p)) == 1);
      } else {
        const int group = static_cast<int>(rng() % 50);
        const bool added = reference.emplace(KeyOf(p), group).second;
        EXPECT_EQ(map.insert(p, TileData(group, 0)), added);
      }
      if (step % 500 == 0) map = TileMap(map);  // a copy carries the index along
      ASSERT_EQ(map.size(), reference.size());
    }
    for (int f = 0; f < 3; ++f) {
      for (int x = -4; x <= 4; ++x) {
        for (int y = 0; y < 9; ++y) {
          for (int s = 0; s < 2; ++s) {
            const TilePos p(f, x, y, s);
            auto it = reference.find(KeyOf(p));
            const TileData* d = map.find(p);
            ASSERT_EQ(d != nullptr, it != reference.end());
            if (d != nullptr) {
              EXPECT_EQ(d->group, it->second);
            }
          }
        }
      }
    }
  }
}

// The covering rule from its definition, over every tile of the map.
bool CoveredFromScratch(const TileMap& map, const TilePos& p) {
  if (p.stack < INT_MAX && map.contains(TilePos(p.floor, p.x, p.y, p.stack + 1))) return true;
  for (const auto& [q, data] : map) {
    if (q.floor <= p.floor || q.stack != 0) continue;
    const long long dx = static_cast<long long>(static_cast<unsigned>(q.x) - static_cast<unsigned>(p.x));
    const long long dy = static_cast<long long>(static_cast<unsigned>(q.y) - static_cast<unsigned>(p.y));
    // Within one step either way, the neighbourhood wrapping at the ends of the int range.
    auto near = [](long long d) { return d == 0 || d == 1 || d == 0xFFFFFFFFLL; };
    if (near(dx) && near(dy)) return true;
  }
  return false;
}

// Random boards (tight grids, far-apart coordinates that force the hashed grid, and coordinates at the
// ends of the int range), then random removals and additions, some outside the grid so far, and tiles put
// into and out of the takeable list at random. The walk for mislisted tiles finds, from every tile's
// place, exactly the tiles of the full walk whose listing differs from the rule, in the same order.
TEST(BoardCellsCover, IncrementalCountsAndTheMislistedWalkMatchTheRuleFromScratch) {
  struct Shape {
    int spread;  // coordinate range
    int offset;
  };
  for (const Shape shape : {Shape{12, 0}, Shape{4000000, 0}, Shape{6, INT_MAX - 3}}) {
    std::mt19937 rng(11);
    auto coord = [&] { return static_cast<int>(static_cast<unsigned>(shape.offset) + rng() % shape.spread); };
    TileMap map;
    map.KeepSlots(true);
    for (int i = 0; i < 220; ++i) {
      const TilePos p(1 + static_cast<int>(rng() % 4), coord(), coord(), rng() % 5 == 0 ? 1 : 0);
      map.insert(p, TileData(1, 0));
    }
    BoardCells cells;
    cells.Build(map);
    auto check = [&] {
      for (std::size_t slot = 0; slot < map.SlotCount(); ++slot) {
        if (!map.SlotAlive(slot)) continue;
        const TilePos& p = map.SlotPos(slot);
        const int t = cells.Find(p);
        ASSERT_EQ(t, static_cast<int>(slot));
        ASSERT_EQ(cells.Takeable(t), !CoveredFromScratch(map, p))
            << "floor " << p.floor << " x " << p.x << " y " << p.y << " stack " << p.stack;
        std::vector<std::pair<int, bool>> expected, walked;
        cells.ForEachBaseDownFrom(p, [&](int q, bool takeable) {
          if (takeable != cells.Listed(q)) expected.emplace_back(q, takeable);
        });
        cells.ForEachMislistedDownFrom(p, [&](int q, bool takeable) { walked.emplace_back(q, takeable); });
        ASSERT_EQ(walked, expected) << "floor " << p.floor << " x " << p.x << " y " << p.y;
      }
    };
    for (std::size_t slot = 0; slot < map.SlotCount(); ++slot) {
      if (rng() % 2 == 0) cells.Append(static_cast<int>(slot));
    }
    check();
    for (int step = 0; step < 300; ++step) {
      if (rng() % 4 == 0 && map.size() > 0) {
        std::size_t slot = rng() % map.SlotCount();
        while (!map.SlotAlive(slot)) slot = (slot + 1) % map.SlotCount();
        if (cells.Listed(static_cast<int>(slot))) {
          cells.Unlist(static_cast<int>(slot));
        } else {
          cells.Append(static_cast<int>(slot));
        }
      } else if (rng() % 3 != 0 && map.size() > 0) {
        std::size_t slot = rng() % map.SlotCount();
        while (!map.SlotAlive(slot)) slot = (slot + 1) % map.SlotCount();
        const TilePos p = map.SlotPos(slot);
        cells.Remove(cells.Find(p));
        map.erase(p);
      } else {
        // Now and then a floor or a column the grid has not seen.
        const bool outside = rng() % 10 == 0;
        const TilePos p(outside ? 7 : 1 + static_cast<int>(rng() % 4), outside ? static_cast<int>(static_cast<unsigned>(coord()) + 3u) : coord(), coord(),
                        static_cast<int>(rng() % 3));
        if (!map.insert(p, TileData(1, 0))) continue;
        ASSERT_EQ(cells.Add(p), static_cast<int>(map.SlotCount() - 1));
      }
      check();
    }
  }
}

// The gold counts as the presentation keeps them: after each board take every counted tile of the
// takeable list loses one, not below 0.
class WalkingGoldCounter {
 public:
  explicit WalkingGoldCounter(GameCore& core) {
    core.boardInitializeEvent.Subscribe([this, &core](const TileMap& map, bool) {
      counts_.clear();
      for (const auto& [pos, data] : map) {
        if (core.GetGoldIndex() > 0 && data.group == core.GetGoldIndex()) counts_[KeyOf(pos)] = 5;
      }
    });
    core.tileDisappearEvent.Subscribe([this](const TilePos& pos) { counts_.erase(KeyOf(pos)); });
    core.removeAbleTileEvent.Subscribe([this](const std::vector<TilePos>& takeable) {
      for (const TilePos& p : takeable) {
        auto it = counts_.find(KeyOf(p));
        if (it != counts_.end() && it->second > 0) --it->second;
      }
    });
  }
  int Get(const TilePos& pos) const {
    auto it = counts_.find(KeyOf(pos));
    return it == counts_.end() ? -1 : it->second;
  }

 private:
  std::map<PosKey, int> counts_;
};

// Random plays of a three-floor board with piles on top: takes, forced takes, undo and the shuffle item. After
// every action the takeable state of every tile and every gold count agree with the references.
TEST(BoardIndexPlay, TakeableStateAndGoldCountsFollowRandomPlays) {
  std::string tiles;
  int count = 0;
  for (int floor = 1; floor <= 3; ++floor) {
    for (int x = floor - 1; x < 12; x += 2) {
      for (int y = floor - 1; y < 8; y += 2) {
        // Piles on the top floor only: the rules re-examine only stack-0 tiles below a take.
        const int pile = floor == 3 && (x + y) % 5 == 0 ? 3 : 1;
        for (int s = 0; s < pile; ++s) {
          tiles += (tiles.empty() ? "" : ",") + std::to_string(floor) + ":" + std::to_string(x) + ":" +
                   std::to_string(y) + ":0:" + std::to_string(s) + ":" + (pile > 1 ? "1" : "0");
          ++count;
        }
      }
    }
  }
  while (count % 3 != 0) {
    tiles += ",1:" + std::to_string(40 + 2 * count) + ":0:0";
    ++count;
  }
  const int sets = count / 3;
  const std::string level =
      "3|2|1,2,3,4|" + std::to_string(sets - 3 * (sets / 4)) + "," + std::to_string(sets / 4) + "," +
      std::to_string(sets / 4) + "," + std::to_string(sets / 4) + "|" + tiles;
  const MapData data = MapData::FromLevelText(level).value();

  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    Xoshiro256RandomSource random(seed);
    GameCore core(random);
    core.stockTileEvent.Subscribe([&core](const int&, const StockedTileData& e) { core.StockRemove(0.0, e.id); });
    WalkingGoldCounter reference(core);
    GoldTileCounter gold(core);
    core.InitGame(data);
    std::mt19937 rng(static_cast<unsigned>(seed));
    bool forced = false;  // after a forced take the list may hold tiles the rule would not
    for (int step = 0; step < 400 && !core.IsGameEnd(); ++step) {
      const std::vector<TilePos> takeable = core.GetRemoveAblePosList();
      const int action = static_cast<int>(rng() % 10);
      if (core.GetStockedTileCount() >= 5 && action < 3) {
        core.AddStockOverTile();  // room in the tray, so that plays run long
      } else if (action < 7 && !takeable.empty()) {
        // Mostly a tile that joins the tray, as a player would take.
        TilePos pick = takeable[rng() % takeable.size()];
        for (const TilePos& p : takeable) {
          if (rng() % 4 != 0 && core.GetStockedTileGroupCount(core.GetTileData(p).group) > 0) {
            pick = p;
            break;
          }
        }
        ASSERT_TRUE(core.TouchTile(pick));
      } else if (action == 7 && step > 50 && !core.GetMap().empty()) {
        const std::vector<TilePos> all = core.GetMap().Positions();
        core.MagicMatch(all[rng() % all.size()]);
        forced = true;
      } else if (action == 8) {
        core.UndoLastTouch();
      } else {
        core.SuffleTiles();
      }
      core.Step(1.0 / 60);
      for (const auto& [pos, tile] : core.GetMap()) {
        ASSERT_EQ(gold.GetGoldCount(pos), reference.Get(pos));
        if (!forced) {
          ASSERT_EQ(core.IsRemoveAbleTile(pos), !CoveredFromScratch(core.GetMap(), pos));
        }
      }
      ASSERT_EQ(core.GetRemoveAbleCount(), core.GetRemoveAblePosList().size());
    }
  }
}

}  // namespace
}  // namespace croptangle::puzzle
