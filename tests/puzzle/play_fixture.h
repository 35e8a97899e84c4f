// Test fixture for GameCore: builds levels from compact descriptions, records events, steps frames.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "puzzle/game_core.h"
#include "puzzle/game_settings.h"
#include "puzzle/gold_tile_counter.h"
#include "puzzle/map_data.h"

namespace croptangle::puzzle::testing {

// One floor-1 row of tiles at x = 0, 2, 4, ... (all takeable), with pre-set groups; set counts are
// derived from the groups (tiles / 3, rounded up) so the phase reads like a real one.
inline std::string RowPhase(const std::vector<int>& groups, int goldIndex = -1) {
  // Groups must be 1 or higher, because g - 1 indexes the counts. A number skipped in the list
  // still gets an art, with a set count of 0.
  int maxGroup = 0;
  for (int g : groups) maxGroup = std::max(maxGroup, g);
  std::vector<int> counts(static_cast<std::size_t>(maxGroup), 0);
  for (int g : groups) counts[static_cast<std::size_t>(g - 1)]++;
  std::string arts, sets, tiles;
  for (int g = 1; g <= maxGroup; ++g) {
    arts += (g > 1 ? "," : "") + std::to_string(100 + g);
    // Adding 2 before the division rounds up: 3 tiles give 5 / 3 = 1 set, 4 tiles give 6 / 3 = 2.
    sets += (g > 1 ? "," : "") + std::to_string((counts[static_cast<std::size_t>(g - 1)] + 2) / 3);
  }
  for (std::size_t i = 0; i < groups.size(); ++i) {
    tiles +=
        (i > 0 ? "," : "") + std::string("1:") + std::to_string(2 * i) + ":0:" + std::to_string(groups[i]);
  }
  // The groups {1, 1, 2} become "1|-1|101,102|1,1|1:0:0:1,1:2:0:1,1:4:0:2", each tile written as
  // floor, x, y and group.
  return "1|" + std::to_string(goldIndex) + "|" + arts + "|" + sets + "|" + tiles;
}

inline MapData Level(const std::string& text) {
  // ASSERT_TRUE needs a function returning void, so a bad text is recorded as a failure and the
  // test goes on with an empty level.
  auto level = MapData::FromLevelText(text);
  EXPECT_TRUE(level.ok()) << level.error();
  return level.ok() ? std::move(level).value() : MapData{};
}

// Gives the position of the i-th entry passed to RowPhase: Row(3) is x = 6 on floor 1.
inline TilePos Row(int i) {
  return TilePos(1, 2 * i, 0);
}

class PlayFixture : public ::testing::Test {
 protected:
  // Can be called repeatedly within one test. Each call builds a new core and empties the logs
  // below, so subscriptions a test added to the previous core are gone and must be made again.
  void Start(const std::string& text, std::uint64_t seed = 1, bool autoFlight = true) {
    gold.reset();  // it listens to the old core
    core.reset();
    slots.clear();
    matches.clear();
    clears.clear();
    phaseClears.clear();
    overs = 0;
    random = std::make_unique<Xoshiro256RandomSource>(seed);
    core = std::make_unique<GameCore>(*random);
    // Subscribed before InitGame so that nothing raised during the start is missed. With
    // autoFlight every stocked tile gets its removal check scheduled at once, after `flight`
    // seconds; without it the test has to call StockRemove itself.
    core->stockTileEvent.Subscribe([this, autoFlight](const int& slot, const StockedTileData& e) {
      slots.push_back(slot);
      if (autoFlight) core->StockRemove(flight, e.id);
    });
    core->matchStockTileEvent.Subscribe(
        [this](const std::vector<StockedTileData>& m) { matches.push_back(m); });
    core->gameOverEvent.Subscribe([this]() { ++overs; });
    core->gameClearEvent.Subscribe([this](const int& stars) { clears.push_back(stars); });
    core->gamePhaseClearEvent.Subscribe([this](const int& phase) { phaseClears.push_back(phase); });
    gold = std::make_unique<GoldTileCounter>(*core);
    core->InitGame(Level(text));
  }

  // Advances the frame step in frames of 1/60 s.
  void Run(double seconds) {
    // Adding 0.5 rounds to the nearest frame, so a product just under a whole number does not lose
    // one: 0.1 s is 6 frames.
    for (int frames = static_cast<int>(seconds * 60 + 0.5); frames > 0; --frames) core->Step(1.0 / 60.0);
  }

  std::vector<int> TrayGroups() const {
    std::vector<int> out;
    for (const StockedTileData& e : core->GetStockedTiles()) out.push_back(e.group());
    return out;
  }

  double flight = GameSettings::StockDownDurtaion;
  // Members are destroyed in reverse order, so the gold counter goes before the core it listens
  // to, and the core before the random source it was built on.
  std::unique_ptr<Xoshiro256RandomSource> random;
  std::unique_ptr<GameCore> core;
  std::unique_ptr<GoldTileCounter> gold;
  std::vector<int> slots;
  std::vector<std::vector<StockedTileData>> matches;
  std::vector<int> clears, phaseClears;
  int overs = 0;
};

}  // namespace croptangle::puzzle::testing
